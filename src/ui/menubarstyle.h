#pragma once

#include <QProxyStyle>

QT_BEGIN_NAMESPACE
class QMenuBar;
QT_END_NAMESPACE

namespace Quenvar {

// Lets a menu bar of plain entries show which entry the mouse or the keyboard is on. Some styles
// mark an entry only while its menu is open, which a plain entry never has, and reach the bar
// from the keyboard only where the platform's own style asks for it.
class MenuBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Takes over the drawing of the bar's entries; the bar owns the style.
    explicit MenuBarStyle(QMenuBar &bar);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // F10 moves into the window's menu bar and out again, as Alt does.
    static void toggleKeyboardFocus(QWidget &window);
};

} // namespace Quenvar
