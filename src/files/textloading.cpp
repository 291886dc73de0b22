#include "textloading.h"

#include "core/systemtext.h"
#include "inputfile.h"

#include <QFileInfo>

#include <new>

namespace Quenvar {

namespace {

// The longest line of text with before more characters in its first line and after more in its
// last.
qsizetype longestLineLength(QStringView text, qsizetype before, qsizetype after)
{
    qsizetype longest = 0;
    qsizetype lineStart = -before;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size()) {
            longest = qMax(longest, i + after - lineStart);
        } else if (text[i] == u'\n' || text[i] == u'\r') {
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
    const TextBoxFit fit = textBoxFit(result.text);
    if (!fit.fits) {
        result.status = LoadedText::Status::TooLarge;
        result.text.clear();
        return result;
    }
    result.status = LoadedText::Status::Loaded;
    result.wrapAnywhere = fit.wrapAnywhere;
    return result;
}

TextBoxFit textBoxFit(QStringView text, qsizetype before, qsizetype after, qsizetype kept)
{
    const qsizetype longestLine = longestLineLength(text, before, after);
    TextBoxFit fit;
    fit.fits = longestLine <= MaxTextBoxLineLength && text.size() + kept <= MaxTextBoxLength;
    fit.wrapAnywhere = longestLine > WrapAnywhereLineLength;
    return fit;
}

} // namespace Quenvar
