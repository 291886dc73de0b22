#include "filechooser.h"

#include <QDir>
#include <QFileInfo>

namespace Quenvar {

namespace {

FileFilter textDocuments()
{
    return {QStringLiteral("Text documents (*.txt)"), QStringLiteral("*.txt")};
}

FileFilter allFiles()
{
    return {QStringLiteral("All files (*.*)"), QStringLiteral("*.*")};
}

} // namespace

FileChooser::FileChooser(FileDialogRecord &record, FileDialog &dialog)
    : m_record(record)
    , m_dialog(dialog)
{}

const FileFilterList &FileChooser::loadTextFilters()
{
    static const FileFilterList filters{textDocuments(), allFiles()};
    return filters;
}

const FileFilterList &FileChooser::loadPatternFilters()
{
    static const FileFilterList filters{
        textDocuments(),
        {QStringLiteral("HTML document (*.htm;*.html)"), QStringLiteral("*.htm;*.html")},
        allFiles()};
    return filters;
}

const FileFilterList &FileChooser::saveFilters()
{
    static const FileFilterList filters{allFiles()};
    return filters;
}

std::optional<QString> FileChooser::ChooseFile(FileDialogRecord::Kind kind, QWidget *owner,
                                               const QString &title, const FileFilterList &filters)
{
    // The dialog works on a copy that goes back into the record when it returns, so that a
    // request made from another window meanwhile cannot mix its values into this one's.
    FileDialogRecord call = m_record;
    call.kind = kind;
    call.owner = owner;
    call.filter = encodeFilterList(filters);
    // Users expect the next dialog to open where they last chose a file; until then it opens in
    // the program's start folder.
    call.initialDir = call.chosenFolder.isEmpty() ? QDir::currentPath() : call.chosenFolder;
    call.title = title;
    call.file.clear();
    m_record = call;

    FileDialogRequest request;
    request.kind = kind;
    request.owner = owner;
    request.title = title;
    request.filters = filters;
    request.startFolder = call.initialDir;
    // Position 0, or one beyond this request's own list, opens on the first pair.
    const int carried = call.nFilterIndex;
    request.filterIndex = carried >= 1 && carried <= filters.size() ? carried - 1 : 0;

    int shown = request.filterIndex;
    const std::optional<QString> path = m_dialog.exec(request, shown);
    call.nFilterIndex = shown + 1;
    call.file = path.value_or(QString());
    // A cancelled dialog leaves the folder as it is now, which a request from another window may
    // have moved meanwhile.
    call.chosenFolder = path ? QFileInfo(*path).absolutePath() : m_record.chosenFolder;
    m_record = call;
    return path;
}

} // namespace Quenvar
