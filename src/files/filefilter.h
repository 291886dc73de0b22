#pragma once

#include <QList>
#include <QString>

namespace Quenvar {

// A filter pair of a file dialog: the description shown, and the ';'-separated file patterns.
struct FileFilter
{
    QString description;
    QString pattern;

    friend bool operator==(const FileFilter &, const FileFilter &) = default;
};

using FileFilterList = QList<FileFilter>;

// The list as one string: every description and pattern followed by a NUL.
QString encodeFilterList(const FileFilterList &filters);

} // namespace Quenvar
