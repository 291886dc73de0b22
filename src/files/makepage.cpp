#include "makepage.h"

#include "core/splitwords.h"
#include "core/systemtext.h"
#include "core/wordsource.h"
#include "pagefile.h"

namespace Quenvar {

namespace {

// Whether text's UTF-8 bytes read back as text itself, as a file's bytes are read: valid UTF-16,
// no leading byte-order mark (which a file's bytes do not count as text) and every line break
// CR LF (a lone CR or LF in a file is a line break, in a text only a character).
bool readsBackFromBytes(QStringView text)
{
    return text.isValidUtf16() && !text.startsWith(u'\uFEFF') && hasOnlyCrLfBreaks(text);
}

} // namespace

WriteResult MakePage(const QStringList &words, const PageSettings &settings,
                     const QString &pagePath)
{
    return writePageFile(pagePath, WordListSource(words), settings);
}

WriteResult MakePage(const QString &text, const QString &divider, const PageSettings &settings,
                     const QString &pagePath)
{
    if (systemEncodingIsUtf8() && readsBackFromBytes(text)) {
        const QByteArray bytes = text.toUtf8();
        const EncodedTextWordSource words(bytes, divider);
        if (words.isValid())
            return writePageFile(pagePath, words, settings);
    }
    return MakePage(SplitWords(text, divider), settings, pagePath);
}

} // namespace Quenvar
