#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QPlainTextEdit;
QT_END_NAMESPACE

namespace Quenvar {

// The text of a box of several lines with every line break as CR LF. Every other character,
// a no-break space included, comes through unchanged.
QString textBoxText(const QPlainTextEdit &box);

} // namespace Quenvar
