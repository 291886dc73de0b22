#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace Quenvar {

// One file name request as the program keeps it between dialogs. The filter position and the
// folder of the last choice carry over from one request to the next; the rest is set anew by
// every request.
struct FileDialogRecord
{
    enum class Kind
    {
        Open,
        Save,
    };

    Kind kind = Kind::Open;
    QPointer<QWidget> owner;
    QString title;
    // Each description and pattern followed by a NUL, so the list ends in a double NUL.
    QString filter;
    // 1-based position of the filter pair the last dialog showed; 0 before the first dialog.
    int nFilterIndex = 0;
    QString initialDir;
    // Where the last chosen file lies, and so where the next dialog starts; empty before the first
    // choice.
    QString chosenFolder;
    QString file; // the answer of the last dialog
};

} // namespace Quenvar
