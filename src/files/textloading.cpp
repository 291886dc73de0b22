#include "textloading.h"

#include "core/systemtext.h"

#include <QFile>
#include <QFileInfo>

#include <new>

namespace Quenvar {

LoadedText loadTextFile(const QString &path)
{
    LoadedText result;
    // Only a plain file: opening a named pipe waits for a writer for ever, and a device such as
    // /dev/zero never ends.
    if (!QFileInfo(path).isFile())
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    if (file.size() > MaxLoadedTextBytes) {
        result.status = LoadedText::Status::TooLarge;
        return result;
    }
    try {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return result;
        if (bytes.size() > MaxLoadedTextBytes) {
            result.status = LoadedText::Status::TooLarge;
            return result;
        }
        if (!decodeSystemText(bytes, result.text)) {
            result.status = LoadedText::Status::NotText;
            return result;
        }
    } catch (const std::bad_alloc &) {
        result.status = LoadedText::Status::TooLarge;
        result.text.clear();
        return result;
    }
    result.status = LoadedText::Status::Loaded;
    return result;
}

} // namespace Quenvar
