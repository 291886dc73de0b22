#pragma once

#include <QByteArray>
#include <QString>

namespace Quenvar {

// Decodes the bytes of a text file in the system encoding; a leading byte-order mark is not part
// of the text. Returns false for bytes that are not valid text in that encoding, including a
// sequence cut off at the end.
bool decodeSystemText(QByteArrayView bytes, QString &text);

// The text with every line break (CR LF, a lone LF, a lone CR) given as CR LF, as a text box of
// several lines hands its text on.
QString withTextBoxLineBreaks(QString text);

} // namespace Quenvar
