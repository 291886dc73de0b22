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

// The filter lists of the program's three requests: Load, Change (a pattern) and Save.
const FileFilterList &loadTextFilters();
const FileFilterList &loadPatternFilters();
const FileFilterList &saveFilters();

} // namespace Quenvar
