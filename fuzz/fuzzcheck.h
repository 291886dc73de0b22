#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Quenvar::Fuzz {

// The target's name for its messages; each target defines it.
extern const char TargetName[];

// A broken invariant aborts, so that libFuzzer keeps the input as it keeps a crash.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "%s: invariant broken: %s\n", TargetName, what);
    std::abort();
}

inline void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

// The bytes as UTF-16 code units in the machine's byte order, lone surrogates included; an odd
// last byte is dropped.
inline QString utf16Text(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    if (!text.isEmpty())
        std::memcpy(text.data(), bytes.data(), size_t(text.size()) * sizeof(QChar));
    return text;
}

} // namespace Quenvar::Fuzz
