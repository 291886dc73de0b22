#pragma once

#include "filedialog.h"

namespace Quenvar {

// The file dialog of Qt.
class QtFileDialog final : public FileDialog
{
public:
    explicit QtFileDialog(bool useNativeDialog = true);
    std::optional<QString> exec(const FileDialogRequest &request, int &filterIndex) override;

    // The filter string Qt is given for a pair: the description as written, then the patterns in
    // the form Qt reads (in the last parentheses, separated by blanks).
    static QString qtNameFilter(const FileFilter &filter);
    // The position of a filter that Qt reads back, in its full or shortened form; -1 if unknown.
    static int filterPosition(const FileFilterList &filters, const QString &selected);

private:
    bool m_useNativeDialog;
};

} // namespace Quenvar
