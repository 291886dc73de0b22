#pragma once

#include <QMargins>
#include <QRect>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Quenvar {

// The frame the window system draws around a top-level window, as it measures at scale factor 1
// in logical pixels. Qt's own scale factor (QT_SCALE_FACTOR) is unknown to the window system,
// which draws the frame at the same size in device pixels, so in logical pixels the frame shrinks
// as that factor grows; what is laid out around the frame uses this one to look alike at any
// factor. Empty while the window system has not told the frame's size.
QMargins unscaledFrameMargins(const QWidget &window);

// The place of a window's client area that puts its frame, of those margins, in the middle of
// available.
QRect centredClientArea(const QRect &client, const QMargins &frame, const QRect &available);

// Moves a top-level window's frame to the middle of its screen's available area. The window system
// tells a frame only once it has drawn one: until then the frame of another window of this
// program is taken, and the window is centred again when its own frame is known.
void centerOnScreen(QWidget &window);

} // namespace Quenvar
