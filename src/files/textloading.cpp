#include "textloading.h"

#include "core/systemtext.h"
#include "inputfile.h"

#include <QFileInfo>

#include <new>

namespace Quenvar {

namespace {

qsizetype longestLineLength(QStringView text)
{
    qsizetype longest = 0;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\n' || text[i] == u'\r') {
            longest = qMax(longest, i - lineStart);
            lineStart = i + 1;
        }
    }
    return longest;
}

} // namespace

LoadedText loadTextFile(const QString &path)
{
    LoadedText result;
    // Only a plain file: opening a named pipe waits for a writer for ever, and a device such as
    // /dev/zero never ends.
    if (!QFileInfo(path).isFile())
        return result;
    try {
        InputFile file(InputFile::Reading::Copy);
        if (!file.read(path, MaxLoadedTextBytes)) {
            if (file.tooLarge())
                result.status = LoadedText::Status::TooLarge;
            return result;
        }
        if (!decodeSystemText(file.bytes(), result.text)) {
            result.status = LoadedText::Status::NotText;
            return result;
        }
    } catch (const std::bad_alloc &) {
        result.status = LoadedText::Status::TooLarge;
        result.text.clear();
        return result;
    }
    const qsizetype longestLine = longestLineLength(result.text);
    if (longestLine > MaxTextBoxLineLength) {
        result.status = LoadedText::Status::TooLarge;
        result.text.clear();
        return result;
    }
    result.status = LoadedText::Status::Loaded;
    result.wrapAnywhere = longestLine > WrapAnywhereLineLength;
    return result;
}

} // namespace Quenvar
