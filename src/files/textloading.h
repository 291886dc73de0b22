#pragma once

#include <QString>

namespace Quenvar {

// The outcome of reading a text file whole.
struct LoadedText
{
    enum class Status
    {
        Loaded,
        CannotOpen, // missing, a folder or another file that is not plain, no access
        TooLarge,   // more than the program can hold
        NotText,    // not valid text in the system encoding
    };

    Status status = Status::CannotOpen;
    QString text; // with Loaded
};

// Reads a whole text file in the system encoding. The file is closed again before this returns.
LoadedText loadTextFile(const QString &path);

// Files above this size are not loaded into a text box: laying out more takes the box minutes.
inline constexpr qint64 MaxLoadedTextBytes = qint64(32) * 1024 * 1024;

} // namespace Quenvar
