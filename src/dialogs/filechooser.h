#pragma once

#include "filedialog.h"
#include "filedialogrecord.h"

#include <optional>

namespace Quenvar {

// Asks the user for a file name through the program-wide request record, so that the filter
// position shown last carries over to the next request, whichever command makes it.
class FileChooser
{
public:
    FileChooser(FileDialogRecord &record, FileDialog &dialog);

    // The chosen path, or nothing when the user cancelled.
    std::optional<QString> ChooseFile(FileDialogRequest::Kind kind, QWidget *owner,
                                      const QString &title, const FileFilterList &filters);

private:
    FileDialogRecord &m_record;
    FileDialog &m_dialog;
};

} // namespace Quenvar
