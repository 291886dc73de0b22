#pragma once

#include <QString>

namespace Quenvar {

// Letter case of the link or of the visible word.
enum class CaseChoice
{
    Keep = 0,  // "To use a sample"
    Upper = 1, // "Big register"
    Lower = 2, // "Small register"
};

// The link settings of one run, as the main window's controls hold them at start-up.
struct PageSettings
{
    bool StripChars = true;
    bool SkipEmpty = true;
    QString LinkPath;
    QString FileType = QStringLiteral("html");
    QString Target;
    CaseChoice LinkCase = CaseChoice::Keep;
    CaseChoice WordCase = CaseChoice::Keep;
    bool UsePattern = false;
    QString Pattern;
};

} // namespace Quenvar
