#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <functional>

namespace Quenvar {

// Decodes the bytes of a text file in the system encoding; a leading byte-order mark is not part
// of the text. Returns false for bytes that are not valid text in that encoding, including a
// sequence cut off at the end.
bool decodeSystemText(QByteArrayView bytes, QString &text);

// Decodes bytes as decodeSystemText and then withCrLfLineBreaks would, but a piece at a time,
// so that a large file never needs a UTF-16 copy of its own size. Hands every piece, in order, to
// visit, which returns false to stop. Returns false for bytes that are not valid text, after
// handing on the pieces before the fault.
bool decodeTextPieces(QByteArrayView bytes, const std::function<bool(QStringView)> &visit);

// The first place at or after at (and after the first byte) where bytes divide into two texts
// that decode, each alone, to the beginning and the rest of the whole decoded text with CR LF
// line breaks: after a line break, not inside CR LF, before an ASCII byte. bytes.size() if none.
// Decoded pieces and the parts of a page end there.
qsizetype textBoundaryAfter(QByteArrayView bytes, qsizetype at);

// Whether decodeSystemText accepts bytes. Where the system encoding is UTF-8 the bytes are only
// checked, which is much quicker than decoding them.
bool isSystemText(QByteArrayView bytes);

// The text with every line break (CR LF, a lone LF, a lone CR) given as CR LF, the one form
// every text takes in the program, typed, loaded or given on the command line.
QString withCrLfLineBreaks(QString text);

// Whether every line break of text is CR LF: each CR is followed by LF, each LF follows a CR.
bool hasOnlyCrLfBreaks(QStringView text);

// Whether the system encoding is UTF-8 (always on Unix; on Windows only with that code page).
bool systemEncodingIsUtf8();

// The converter for the system encoding. Qt's System converter works through a temporary copy of
// its whole input; where the system encoding is UTF-8, the UTF-8 converter gives the same text
// without it.
QStringConverter::Encoding systemTextEncoding();

} // namespace Quenvar
