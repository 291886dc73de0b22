#pragma once

#include <QByteArrayView>

namespace Quenvar {

// Whether bytes are well-formed UTF-8: no overlong forms, no encoded surrogates, nothing above
// U+10FFFF, no sequence cut off at the end; noncharacters and byte-order marks are well-formed.
// The same answer as QByteArrayView::isValidUtf8(), many times quicker on text that often leaves
// ASCII.
bool isValidUtf8(QByteArrayView bytes);

} // namespace Quenvar
