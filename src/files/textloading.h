#pragma once

#include <QString>
#include <QStringView>

namespace Quenvar {

// The outcome of reading a text file whole for a text box.
struct LoadedText
{
    enum class Status
    {
        Loaded,
        CannotOpen, // missing, a folder or another file that is not plain, no access
        TooLarge,   // more than a text box can hold and lay out
        NotText,    // not valid text in the system encoding
    };

    Status status = Status::CannotOpen;
    QString text; // with Loaded
    // With Loaded: wrapping at word boundaries takes minutes to lay out a line of many thousand
    // characters without a blank, so a text with such a line wraps anywhere.
    bool wrapAnywhere = false;
};

// Reads a whole text file in the system encoding, within the limits of a text box. The file is
// closed again before this returns.
LoadedText loadTextFile(const QString &path);

// Whether a text box can lay out a text, and how its lines must wrap.
struct TextBoxFit
{
    bool fits = true;
    bool wrapAnywhere = false;
};

// The fit of text put into a box between the before characters of a line and the after
// characters that end it, with kept characters in the box besides. Typed, pasted and loaded text
// meet the same limits.
TextBoxFit textBoxFit(QStringView text, qsizetype before = 0, qsizetype after = 0,
                      qsizetype kept = 0);

// Files above this size are not loaded into a text box: laying out more takes the box minutes.
inline constexpr qint64 MaxLoadedTextBytes = qint64(32) * 1024 * 1024;
// A text box lays out one line as a whole: beyond this length it stops responding for minutes.
inline constexpr qsizetype MaxTextBoxLineLength = 1'000'000;
// Lines longer than this wrap anywhere, not at word boundaries.
inline constexpr qsizetype WrapAnywhereLineLength = 10'000;
// A box holds no more characters than the largest file it loads has bytes.
inline constexpr qsizetype MaxTextBoxLength = MaxLoadedTextBytes;

} // namespace Quenvar
