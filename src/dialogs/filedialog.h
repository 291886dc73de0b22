#pragma once

#include "files/filefilter.h"

#include <QString>
#include <optional>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Quenvar {

// What a file dialog is asked to show.
struct FileDialogRequest
{
    enum class Kind
    {
        Open,
        Save,
    };

    Kind kind = Kind::Open;
    QWidget *owner = nullptr;
    QString title;
    FileFilterList filters;
    int filterIndex = 0; // 0-based pair to open on; always within filters
    QString startFolder;
};

// The platform's file dialog, behind an interface so that tests can answer it.
class FileDialog
{
public:
    virtual ~FileDialog() = default;
    // The chosen path, or nothing when the user cancelled. filterIndex is set to the pair
    // shown when the dialog closed, also on cancel.
    virtual std::optional<QString> exec(const FileDialogRequest &request, int &filterIndex) = 0;
};

} // namespace Quenvar
