/*
 * Holds one constant table that describes every control of the main window at start: its name,
 * kind, caption, place in twips, holding frame, screen-reader texts and, for a combo box, its
 * list. form1Controls hands the table out whole and unchanged. A control inside a frame names that
 * frame in its parent field, so the string must match a frame's name exactly, and its place is
 * measured from that frame's top-left corner. Each frame's entry comes before the entries it
 * holds, and the rows keep the order in which controls stack and reach a screen reader.
 */
#include "form1controls.h"

namespace Quenvar {

namespace {

using Kind = Form1Control::Kind;

// The list of Combo1 in this order. Combo1's caption "html" is one of these items, so the box
// starts on a listed choice.
constexpr const char *FileTypes[] = {"htm", "html", "shtml", "dhtml", "gif", "jpeg", "jpg",
                                     "mid", "midi", "rim",   "mp3",   "zip", "rar",  "exe"};
// The list of Combo2. Combo2 starts with an empty caption, which its description reads as no
// target at all.
constexpr const char *Targets[] = {"_blank", "_parent", "_self", "_top"};
// The two case groups share these texts, paired by index: entry 0 goes with button (0), "To use a
// sample", entry 1 with (1), "Big register", and entry 2 with (2), "Small register". Reordering
// either group's buttons without this array would give a screen reader the wrong description.
constexpr const char *CaseDescriptions[3] = {"Letters as written.", "Upper case.", "Lower case."};

// clang-format off
constexpr Form1Control Controls[] = {
    // name, kind, caption, place in twips (left, top, width, height), frame,
    //     accessible name, accessible description[, list]
    {"Label1(1)", Kind::Label, "Path:", {120, 120, 375, 255}, nullptr,
     nullptr, nullptr},
    {"Text3", Kind::LineEdit, "", {600, 120, 1815, 285}, nullptr,
     "Path", "Put in front of every word in the link."},
    {"Label1(2)", Kind::Label, "File type:", {2520, 120, 735, 255}, nullptr,
     nullptr, nullptr},
    {"Combo1", Kind::ComboBox, "html", {3240, 120, 975, 315}, nullptr,
     "File type", "Put behind every word in the link, after a dot.", FileTypes},
    {"Label1(3)", Kind::Label, "Target:", {4320, 120, 615, 255}, nullptr,
     nullptr, nullptr},
    {"Combo2", Kind::ComboBox, "", {4920, 120, 975, 315}, nullptr,
     "Target", "The frame every link opens in; empty for none.", Targets},
    {"Label1(0)", Kind::Label, "Text:", {120, 480, 615, 255}, nullptr,
     nullptr, nullptr},
    {"Text1", Kind::ScrolledTextBox, "", {120, 720, 5655, 1215}, nullptr,
     "Text", "The words to make links of."},
    {"Frame1(2)", Kind::Frame, "Links", {5880, 720, 1815, 1215}, nullptr,
     nullptr, "Letter case of the links."},
    {"Frame1(0)", Kind::Frame, "Divider", {120, 2040, 5655, 1215}, nullptr,
     nullptr, nullptr},
    {"Frame1(3)", Kind::Frame, "Words", {5880, 2040, 1815, 1215}, nullptr,
     nullptr, "Letter case of the words shown."},
    {"Frame1(1)", Kind::Frame, "Pattern", {120, 3360, 5655, 1695}, nullptr,
     nullptr, nullptr},
    {"chFilter(0)", Kind::CheckBox, "To ignore \\/:*?\"<>|", {5880, 3480, 1695, 255}, nullptr,
     nullptr, "Removes backslash, slash, colon, asterisk, question mark, double quote, "
               "less-than sign, greater-than sign and vertical bar from links and words."},
    {"chFilter(1)", Kind::CheckBox, "To ignore empty lines", {5880, 3840, 1815, 255}, nullptr,
     nullptr, "Writes no link for an empty word."},
    {"Command1", Kind::PushButton, "Run", {6600, 4680, 1095, 375}, nullptr,
     nullptr, nullptr},

    {"opDivider(0)", Kind::OptionButton, "Enter", {120, 360, 735, 255}, "Frame1(0)",
     nullptr, nullptr},
    {"opDivider(1)", Kind::OptionButton, "Space", {960, 360, 855, 255}, "Frame1(0)",
     nullptr, nullptr},
    {"opDivider(2)", Kind::OptionButton, "Another...", {1920, 360, 1095, 255}, "Frame1(0)",
     nullptr, nullptr},
    {"Text2", Kind::LineEdit, "", {120, 720, 5415, 315}, "Frame1(0)",
     "Divider text", "Divides the text into words when \"Another...\" is chosen."},

    {"Option2(0)", Kind::OptionButton, "False", {120, 360, 735, 255}, "Frame1(1)",
     nullptr, "One link and a line break per word."},
    {"Option2(1)", Kind::OptionButton, "True", {960, 360, 735, 255}, "Frame1(1)",
     nullptr, "The pattern below for every word."},
    {"Command2", Kind::PushButton, "Change", {4560, 360, 855, 255}, "Frame1(1)",
     nullptr, "Loads the pattern from a file."},
    {"Text4", Kind::TextBox, "", {120, 720, 5415, 795}, "Frame1(1)",
     "Pattern", "Written once for every word; *href* stands for its link."},

    {"opLinkReg(0)", Kind::OptionButton, "To use a sample", {120, 360, 1575, 255}, "Frame1(2)",
     nullptr, CaseDescriptions[0]},
    {"opLinkReg(1)", Kind::OptionButton, "Big register", {120, 600, 1095, 255}, "Frame1(2)",
     nullptr, CaseDescriptions[1]},
    {"opLinkReg(2)", Kind::OptionButton, "Small register", {120, 840, 1335, 255}, "Frame1(2)",
     nullptr, CaseDescriptions[2]},

    {"opWordReg(0)", Kind::OptionButton, "To use a sample", {120, 360, 1575, 255}, "Frame1(3)",
     nullptr, CaseDescriptions[0]},
    {"opWordReg(1)", Kind::OptionButton, "Big register", {120, 600, 1095, 255}, "Frame1(3)",
     nullptr, CaseDescriptions[1]},
    {"opWordReg(2)", Kind::OptionButton, "Small register", {120, 840, 1335, 255}, "Frame1(3)",
     nullptr, CaseDescriptions[2]},
};
// clang-format on

} // namespace

// The span points at a namespace-scope constexpr array, which has static storage duration. Callers
// may therefore keep it for the whole run without it ever dangling.
std::span<const Form1Control> form1Controls()
{
    return Controls;
}

} // namespace Quenvar
