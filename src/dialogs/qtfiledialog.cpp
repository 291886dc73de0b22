#include "qtfiledialog.h"

#include <QFileDialog>

namespace Quenvar {

QtFileDialog::QtFileDialog(bool useNativeDialog)
    : m_useNativeDialog(useNativeDialog)
{}

QString QtFileDialog::qtNameFilter(const FileFilter &filter)
{
    QStringList patterns = filter.pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &pattern : patterns) {
        // "*.*" means every file where these filters come from; elsewhere it needs a dot.
        if (pattern == u"*.*")
            pattern = QStringLiteral("*");
    }
    return QStringLiteral("%1 (%2)").arg(filter.description, patterns.join(QLatin1Char(' ')));
}

int QtFileDialog::filterPosition(const FileFilterList &filters, const QString &selected)
{
    for (int i = 0; i < filters.size(); ++i) {
        if (selected == qtNameFilter(filters[i]) || selected == filters[i].description)
            return i;
    }
    return -1;
}

std::optional<QString> QtFileDialog::exec(const FileDialogRequest &request, int &filterIndex)
{
    QFileDialog dialog(request.owner, request.title, request.startFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, !m_useNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (request.kind == FileDialogRequest::Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        // The name of a file that does not exist may be typed; loading then fails quietly.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    QStringList nameFilters;
    for (const FileFilter &filter : request.filters)
        nameFilters << qtNameFilter(filter);
    dialog.setNameFilters(nameFilters);
    if (request.filterIndex >= 0 && request.filterIndex < nameFilters.size())
        dialog.selectNameFilter(nameFilters[request.filterIndex]);

    const bool accepted = dialog.exec() == QDialog::Accepted;
    const int shown = filterPosition(request.filters, dialog.selectedNameFilter());
    filterIndex = shown >= 0 ? shown : request.filterIndex;
    if (!accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace Quenvar
