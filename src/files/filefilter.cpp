/*
 * Builds the program's three fixed filter lists from shared pairs; each list is made once, on
 * first use, and returned by reference.
 */
#include "filefilter.h"

namespace Quenvar {

namespace {

FileFilter textDocuments()
{
    return {QStringLiteral("Text documents (*.txt)"), QStringLiteral("*.txt")};
}

FileFilter allFiles()
{
    // QtFileDialog::qtNameFilter hands Qt this "*.*" as "*", so names without a dot match too.
    return {QStringLiteral("All files (*.*)"), QStringLiteral("*.*")};
}

} // namespace

const FileFilterList &loadTextFilters()
{
    // A function-local static lives for the whole run, so callers may keep the reference.
    static const FileFilterList filters{textDocuments(), allFiles()};
    return filters;
}

const FileFilterList &loadPatternFilters()
{
    static const FileFilterList filters{
        textDocuments(),
        {QStringLiteral("HTML document (*.htm;*.html)"), QStringLiteral("*.htm;*.html")},
        allFiles()};
    return filters;
}

const FileFilterList &saveFilters()
{
    static const FileFilterList filters{allFiles()};
    return filters;
}

} // namespace Quenvar
