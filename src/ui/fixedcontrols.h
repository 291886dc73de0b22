#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace Quenvar {

// The fixed windows are laid out in twips for a dialog font of 8 points; the family stays the
// platform's own.
QFont dialogFont(QFont font);

// The name of one control of an array of them, as "Label1(0)".
QString indexedName(const char *name, int index);

template<typename Widget>
Widget *makeControl(QWidget *parent, const QString &name, QRect geometry)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

template<typename Widget>
Widget *makeControl(QWidget *parent, const QString &name, const QString &caption, QRect geometry)
{
    auto *widget = makeControl<Widget>(parent, name, geometry);
    widget->setText(caption);
    return widget;
}

// A control whose size follows its caption in the font it is given.
template<typename Widget>
Widget *makeControl(QWidget *parent, const QString &name, const QString &caption, const QFont &font,
                    QPoint topLeft)
{
    auto *widget = new Widget(caption, parent);
    widget->setObjectName(name);
    widget->setFont(font);
    widget->move(topLeft);
    widget->adjustSize();
    return widget;
}

// Captions were measured for a font whose letters may be narrower than this platform's. The whole
// window takes one font in which every caption in area fits its place, so that no caption is
// written smaller than the others: the platform's face if it fits at some size, or a face of the
// width the layout was measured for if that fits at a larger one. A caption then takes the free
// room to its right when it needs more than it was given.
void fitCaptions(QWidget &window, QWidget &area);

} // namespace Quenvar
