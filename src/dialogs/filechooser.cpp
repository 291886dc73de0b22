#include "filechooser.h"

#include <QDir>
#include <QFileInfo>

namespace Quenvar {

FileChooser::FileChooser(FileDialogRecord &record, FileDialog &dialog)
    : m_record(record)
    , m_dialog(dialog)
{}

std::optional<QString> FileChooser::ChooseFile(FileDialogRequest::Kind kind, QWidget *owner,
                                               const QString &title, const FileFilterList &filters)
{
    FileDialogRequest request;
    request.kind = kind;
    request.owner = owner;
    request.title = title;
    request.filters = filters;
    // Users expect the next dialog to open where they last chose a file; until then it opens in
    // the program's start folder.
    request.startFolder =
        m_record.chosenFolder.isEmpty() ? QDir::currentPath() : m_record.chosenFolder;
    // Position 0, or one beyond this request's own list, opens on the first pair.
    const int carried = m_record.nFilterIndex;
    request.filterIndex = carried >= 1 && carried <= filters.size() ? carried - 1 : 0;

    int shown = request.filterIndex;
    const std::optional<QString> path = m_dialog.exec(request, shown);
    // Read back only now: a request from another window while this dialog was open has left its
    // values here, and this one, ending last, has the last word. A cancelled dialog leaves the
    // folder as it is now.
    m_record.nFilterIndex = shown + 1;
    if (path)
        m_record.chosenFolder = QFileInfo(*path).absolutePath();
    return path;
}

} // namespace Quenvar
