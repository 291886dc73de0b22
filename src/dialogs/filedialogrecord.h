#pragma once

#include <QString>

namespace Quenvar {

// What one file name request leaves for the next, whichever command makes it: the program keeps
// one of these for its whole run.
struct FileDialogRecord
{
    // 1-based position of the filter pair the last dialog showed; 0 before the first dialog.
    int nFilterIndex = 0;
    // Where the last chosen file lies, and so where the next dialog starts; empty before the first
    // choice.
    QString chosenFolder;
};

} // namespace Quenvar
