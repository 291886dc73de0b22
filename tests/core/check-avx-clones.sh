#!/bin/sh
# Every function that QUENVAR_VEX_CLONES compiles again for AVX must run only AVX code: a helper it
# calls out of line runs its one plain SSE build, which is what the clones exist to avoid. So must
# every function named ...Avx or ...Avx2 (a version of its own for AVX, through a target
# attribute). Lists each call from such a function to a function of this program that is not
# itself one.
# Usage: check-avx-clones.sh BINARY
set -eu
binary=$1
objdump -d --no-show-raw-insn -C "$binary" | awk '
    /^[0-9a-f]+ <.*>:$/ {
        name = substr($0, index($0, "<") + 1)
        name = substr(name, 1, length(name) - 2)
        inClone = (name ~ /\[clone \.avx2?\]/ || name ~ /Avx2?\(/)
        if (inClone)
            clones++
        next
    }
    inClone && /\t(call|jmp) +[0-9a-f]+ </ {
        target = substr($0, index($0, "<") + 1)
        target = substr(target, 1, length(target) - 1)
        sub(/\+0x[0-9a-f]+$/, "", target)
        if (target ~ /@plt$/ || target == name || target ~ /\[clone \.avx2?\]/ || target ~ /Avx2?\(/)
            next
        print name "\n    calls " target
        bad++
    }
    END {
        if (clones == 0) {
            print "no AVX clones found"
            exit 1
        }
        if (bad > 0)
            exit 1
        print clones " AVX clones call no plain helper"
    }'
