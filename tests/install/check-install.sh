#!/bin/sh
# Installs a build into a temporary prefix and checks the files, their validity and the staged CLI.
# Usage: check-install.sh CMAKE BUILD_DIR GUI(0|1) APP_ID VERSION
set -eu

cmake=$1
build=$2
gui=$3
app_id=$4
version=$5

stage=$(mktemp -d "${TMPDIR:-/tmp}/quenvar-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT INT TERM

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# DESTDIR would move the files away from the prefix checked below.
env -u DESTDIR "$cmake" --install "$build" --prefix "$stage" >"$stage/install.log" 2>&1 || {
    cat "$stage/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
}

expect_file() {
    [ -f "$stage/$1" ] || fail "missing $1"
}
expect_program() {
    [ -x "$stage/$1" ] || fail "missing or not executable: $1"
}

expect_program bin/quenvar-cli
expect_file share/man/man1/quenvar-cli.1
if [ "$gui" = 1 ]; then
    expect_program bin/quenvar
    expect_file share/man/man1/quenvar.1
    expect_file "share/applications/$app_id.desktop"
    expect_file "share/metainfo/$app_id.metainfo.xml"
    for size in 16 32 48; do
        icon="share/icons/hicolor/${size}x$size/apps/$app_id.png"
        expect_file "$icon"
        if [ -f "$stage/$icon" ] && command -v file >/dev/null 2>&1; then
            file -b "$stage/$icon" | grep -q "PNG image data, $size x $size" ||
                fail "$icon is not a $size px PNG"
        fi
    done
    expect_file "share/icons/hicolor/scalable/apps/$app_id.svg"

    desktop="$stage/share/applications/$app_id.desktop"
    if [ -f "$desktop" ]; then
        # The entry must start an installed program and name an installed theme icon.
        exec_line=$(sed -n 's/^Exec=//p' "$desktop")
        [ -x "$stage/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
        # "Open with" hands the program one file, and file managers offer it for plain text.
        case " $exec_line " in
        *" %f "*) ;;
        *) fail "Exec=$exec_line takes no file" ;;
        esac
        grep -q '^MimeType=\(.*;\)\?text/plain;' "$desktop" || fail "the entry does not open text/plain"
        icon=$(sed -n 's/^Icon=//p' "$desktop")
        [ -f "$stage/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
            fail "Icon=$icon is not an installed theme icon"
    fi
    if command -v desktop-file-validate >/dev/null 2>&1; then
        # Hints count too: one warns of a missing main category, which hides the entry in menus.
        if ! report=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$report" ]; then
            fail "desktop-file-validate: $report"
        fi
    else
        echo "desktop-file-validate not installed: desktop entry not validated"
    fi
    if command -v appstreamcli >/dev/null 2>&1; then
        # The tree check also looks for the desktop entry the metadata names.
        appstreamcli validate-tree --no-net "$stage" || fail "appstreamcli validate-tree"
    else
        echo "appstreamcli not installed: metadata not validated"
    fi
else
    for gui_file in bin/quenvar "share/applications/$app_id.desktop" \
        "share/metainfo/$app_id.metainfo.xml"; do
        [ ! -e "$stage/$gui_file" ] || fail "$gui_file installed without the desktop program"
    done
fi

if command -v groff >/dev/null 2>&1; then
    for page in "$stage"/share/man/man1/*.1; do
        warnings=$(groff -man -ww -z "$page" 2>&1)
        [ -z "$warnings" ] || fail "manual page ${page##*/}: $warnings"
    done
fi

if [ "$gui" = 1 ] && [ -x "$stage/bin/quenvar" ]; then
    # Without a display: the answer must come before any window would open.
    reported=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$stage/bin/quenvar" --version) ||
        fail "quenvar --version exited with $?"
    [ "$reported" = "quenvar $version" ] || fail "quenvar --version said '$reported'"
fi

cli="$stage/bin/quenvar-cli"
if [ -x "$cli" ]; then
    reported=$("$cli" --version) || fail "quenvar-cli --version exited with $?"
    [ "$reported" = "quenvar-cli $version" ] || fail "quenvar-cli --version said '$reported'"

    printf 'Apple\nplum\n' >"$stage/words.txt"
    printf '%s\r\n' \
        '<!-- Quenvar v.1.0 beta -->' \
        '<!-- Made with Quenvar -->' \
        '<html>' '<head>' '<title>Quenvar</title>' '</head>' '<body>' \
        '<a href="fruit/Apple.html">Apple</a>' '<br>' \
        '<a href="fruit/plum.html">plum</a>' '<br>' \
        '</body>' '</html>' >"$stage/expected.html"
    if "$cli" --path fruit/ -o "$stage/page.html" "$stage/words.txt"; then
        cmp "$stage/expected.html" "$stage/page.html" || fail "staged quenvar-cli wrote a different page"
    else
        fail "staged quenvar-cli exited with $?"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures install check(s) failed" >&2
    exit 1
fi
echo "install layout OK"
