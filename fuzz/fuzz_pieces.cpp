// Reads the bytes as the CLI reads its input file: checked with isSystemText, then decoded a piece
// at a time with decodeTextPieces. Checks both against the whole-text decoding. Input layout
// (also in README.md):
//  byte 0: a rest shorter than b * 512 bytes is repeated and cut to that size, so that the file
//          is decoded in several pieces and may end inside a character.
//  byte 1: the visitor stops after b + 1 pieces when b < 128; above, it never stops.
//  rest:   the file's bytes.

#include "core/systemtext.h"
#include "fuzzcheck.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstdint>

using namespace Quenvar;
using Quenvar::Fuzz::check;

const char Quenvar::Fuzz::TargetName[] = "fuzz_pieces";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype least = qsizetype(data[0]) * 512;
    const bool stops = data[1] < 128;
    const qsizetype stopAfter = data[1] + 1;
    const QByteArrayView copy(data + 2, qsizetype(size - 2));
    QByteArray bytes = copy.toByteArray();
    if (!copy.isEmpty() && bytes.size() < least) {
        while (bytes.size() < least)
            bytes += copy;
        bytes.truncate(least);
    }

    QString text;
    const bool valid = decodeSystemText(bytes, text);
    check(isSystemText(bytes) == valid, "isSystemText disagrees with decodeSystemText");

    QString joined;
    qsizetype pieces = 0;
    bool stopped = false;
    const bool ok = decodeTextPieces(bytes, [&](QStringView piece) {
        check(!stopped, "a piece after the visitor said stop");
        joined += piece;
        ++pieces;
        stopped = stops && pieces == stopAfter;
        return !stopped;
    });

    if (!stopped)
        check(ok == valid, "decodeTextPieces disagrees with decodeSystemText");
    // Valid bytes give the whole text's line-break form; invalid ones (decoded with replacement
    // characters for reference) give the pieces before the fault, cut after a line break.
    const QString whole =
        withCrLfLineBreaks(valid ? text : QStringDecoder(systemTextEncoding()).decode(bytes));
    if (valid && !stopped)
        check(joined == whole, "the pieces joined differ from the whole text's line breaks");
    else
        check(whole.startsWith(joined), "the pieces joined are not the start of the whole text");
    return 0;
}
