#include "qtfiledialog.h"

#include <QFileDialog>
#include <QSettings>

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
#ifdef Q_OS_UNIX
    // QFileDialog reads its history, last folder and view from the user's Qt settings when it is
    // made and writes them back when destroyed, native or not; the program keeps nothing between
    // runs. Its user settings are pointed at a device, under which no file can be read or made,
    // before every dialog, as the program has no settings of its own.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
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
