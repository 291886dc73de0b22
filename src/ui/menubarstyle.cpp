#include "menubarstyle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace Quenvar {

MenuBarStyle::MenuBarStyle(QMenuBar &bar)
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{
    setParent(&bar);
    bar.setStyle(this);
}

void MenuBarStyle::drawControl(ControlElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element == CE_MenuBarItem && item && (item->state & State_Selected)
        && (item->state & State_Enabled)) {
        // Drawn as an entry whose menu is open: every style marks that one.
        QStyleOptionMenuItem marked = *item;
        marked.state |= State_Sunken;
        QProxyStyle::drawControl(element, &marked, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int MenuBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const
{
    // Alt and F10 reach the bar in every style.
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void MenuBarStyle::toggleKeyboardFocus(QWidget &window)
{
    // The bar keeps its keyboard mode to itself and enters or leaves it when Alt is pressed and
    // released alone. Alt's own press comes without the Alt modifier, which it only sets.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

} // namespace Quenvar
