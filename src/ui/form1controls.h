#pragma once

#include <QRect>

#include <span>

namespace Quenvar {

// One control of the main window as it stands at start.
struct Form1Control
{
    enum class Kind
    {
        Label,
        Frame,
        OptionButton,
        CheckBox,
        PushButton,
        LineEdit,
        // Several lines that wrap, with a vertical scroll bar or without one.
        ScrolledTextBox,
        TextBox,
        ComboBox,
    };

    const char *name;
    Kind kind;
    // The caption, a frame's title, or the text a box starts with.
    const char *caption;
    // In twips, from the parent's top-left corner.
    QRect place;
    // The frame that holds the control; none for the window's client area.
    const char *parent;
    // For a screen reader; none where the caption names the control.
    const char *accessibleName;
    const char *accessibleDescription;
    // The list of a combo box, in order.
    std::span<const char *const> items = {};
};

// Every control of the main window. A frame comes before what it holds, and each parent's
// controls come in the order they stack and reach a screen reader.
std::span<const Form1Control> form1Controls();

} // namespace Quenvar
