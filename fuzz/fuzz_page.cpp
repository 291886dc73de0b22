// Splits a text, builds the entries and writes the page, then checks the page against what the
// words say it must be. Input layout (also in README.md):
//  byte 0: flags. Bits 0-1 divider choice (0 Enter, 1 Space, 2 and 3 Another), bit 2 StripChars,
//          bit 3 SkipEmpty, bit 4 UsePattern, bit 5 file pages in the Turkish locale (in the
//          Greek one with byte 1's bit 7), bit 6 text as UTF-16 (lone surrogates), bit 7 LinkPath
//          as UTF-16.
//  byte 1: link case b % 3, word case b / 3 % 3, the early-stop scan stops after b / 9 + 1 words;
//          bit 7 puts file pages in the German locale (in the Greek one with byte 0's bit 5).
//  byte 2: the text is repeated 1 + b % 64 times (up to MaxText characters), so that the writer
//          hands composed text on more than once; bit 6 puts a byte-order mark before the file's
//          bytes; bit 7 makes the file's parts a few bytes long instead of a quarter of it.
//  rest:   custom divider, LinkPath, FileType, Target, Pattern and text, separated by 0x1F; the
//          text takes what is left, 0x1F included.

#include "core/makeentry.h"
#include "core/pagesettings.h"
#include "core/pagewriter.h"
#include "core/splitwords.h"
#include "core/systemtext.h"
#include "core/wordsource.h"
#include "fuzzcheck.h"
#include "pageframe.h"
#include "referenceentry.h"

#include <QBuffer>
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace Quenvar;
using Quenvar::Fuzz::check;

const char Quenvar::Fuzz::TargetName[] = "fuzz_page";

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";
const QByteArray &Header = PageHeader;
const QByteArray &Footer = PageFooter;
const QString CrLf = QStringLiteral("\r\n");
// Enough for pages the writer hands on in several 64 K-character steps, small enough to stay
// fast.
constexpr qsizetype MaxText = 16 * 1024;

QString textOf(QByteArrayView bytes, bool utf16)
{
    return utf16 ? Fuzz::utf16Text(bytes) : QString::fromUtf8(bytes);
}

// The scan written straight from its definition: walk the text with the choice's divider
// appended, cut at every match, move on by the choice's step, drop what follows the last match.
QStringList referenceScan(const QString &text, DividerChoice choice, const QString &divider)
{
    qsizetype step = divider.size();
    if (choice == DividerChoice::Enter)
        step = 2;
    else if (choice == DividerChoice::Space)
        step = 1;
    if (divider.isEmpty())
        return text.isEmpty() ? QStringList() : QStringList{text};
    const QString joined = text + divider;
    QStringList words;
    QString current;
    for (qsizetype p = 0; p < joined.size();) {
        if (QStringView(joined).sliced(p).startsWith(divider)) {
            words.append(current);
            current.clear();
            p += step;
        } else {
            current.append(joined[p]);
            ++p;
        }
    }
    return words;
}

QString withoutFileNameChars(QStringView item)
{
    static const QString stripped = QStringLiteral("\\/:*?\"<>|");
    QString result;
    for (QChar c : item) {
        if (!stripped.contains(c))
            result.append(c);
    }
    return result;
}

QByteArray writePage(const PageSettings &settings, const WordSource &words,
                     const QLocale &locale = QLocale::system())
{
    QByteArray page;
    QBuffer buffer(&page);
    buffer.open(QIODevice::WriteOnly);
    check(PageWriter(settings, locale).write(words, buffer).ok(), "writing to a buffer failed");
    return page;
}

void checkSplit(const QString &text, DividerChoice choice, const QString &divider,
                const QStringList &words, qsizetype stopAfter)
{
    QStringList streamed;
    scanWords(text, divider, [&streamed](QStringView word) {
        streamed.append(word.toString());
        return true;
    });
    check(streamed == words, "SplitWords differs from the words scanWords streams");
    check(words == referenceScan(text, choice, divider),
          "SplitWords differs from the reference scan");

    // Enter and Space move on by their divider's length, which a plain split does too: the
    // text's end cannot form a match with the appended divider.
    if (choice != DividerChoice::Another)
        check(words == text.split(divider), "Enter or Space split differs from QString::split");

    // A visitor that says stop gets no further word.
    QStringList seen;
    scanWords(text, divider, [&](QStringView word) {
        seen.append(word.toString());
        return seen.size() < stopAfter + 1;
    });
    check(seen == words.mid(0, stopAfter + 1), "scanWords goes on after the visitor said stop");
}

void checkPage(const QByteArray &page, const PageSettings &settings, const QStringList &words)
{
    const bool hasBom = page.startsWith(Bom);
    const QByteArray rest = hasBom ? page.sliced(Bom.size()) : page;
    const bool nonAscii =
        std::any_of(rest.begin(), rest.end(), [](char c) { return uchar(c) >= 0x80; });
    check(hasBom == nonAscii, "byte-order mark present but page is ASCII, or missing on non-ASCII");
    check(rest.startsWith(Header), "page does not start with the seven header lines");
    check(rest.endsWith(Footer), "page does not end with </body> and </html>");
    check(rest.size() >= Header.size() + Footer.size(), "header and footer overlap");

    const MakeEntry makeEntry(settings);
    QString body;
    qsizetype entries = 0;
    for (const QString &word : words) {
        const QString expected = referenceEntry(word, settings);
        QString appended;
        const bool written = makeEntry.appendEntry(word, appended);
        check(written == !expected.isEmpty(), "MakeEntry skips an item the reference keeps, or "
                                              "keeps one it skips");
        check(appended == expected, "MakeEntry's entry differs from the reference");
        if (!written)
            continue;
        ++entries;
        body += appended;
    }
    check(entries <= words.size(), "more entries than items");
    if (!settings.SkipEmpty)
        check(entries == words.size(), "an item without an entry though SkipEmpty is off");
    // QString::toUtf8 gives '?' for a lone surrogate; the page's encoder gives U+FFFD.
    QStringEncoder encoder(QStringConverter::Utf8);
    const QByteArray expected = encoder.encode(body);
    check(rest.sliced(Header.size(), rest.size() - Header.size() - Footer.size()) == expected,
          "page body differs from the items' entries");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The byte-order-mark rule and the body comparison assume UTF-8 pages.
    check(systemEncodingIsUtf8(), "system encoding is not UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const uint8_t flags = size > 0 ? data[0] : 0;
    const uint8_t cases = size > 1 ? data[1] : 0;
    const uint8_t repeat = size > 2 ? data[2] : 0;
    QByteArrayView fields = input.size() > 3 ? input.sliced(3) : QByteArrayView();

    auto nextField = [&fields]() {
        const qsizetype end = fields.indexOf('\x1f');
        const QByteArrayView field = end < 0 ? fields : fields.first(end);
        fields = end < 0 ? QByteArrayView() : fields.sliced(end + 1);
        return field;
    };

    const auto choice = DividerChoice(std::min(flags & 3, 2));
    PageSettings settings;
    settings.StripChars = flags & 4;
    settings.SkipEmpty = flags & 8;
    settings.UsePattern = flags & 16;
    settings.LinkCase = CaseChoice(cases % 3);
    settings.WordCase = CaseChoice(cases / 3 % 3);
    const qsizetype stopAfter = cases / 9;

    const QString custom = QString::fromUtf8(nextField());
    settings.LinkPath = textOf(nextField(), flags & 128);
    settings.FileType = QString::fromUtf8(nextField());
    settings.Target = QString::fromUtf8(nextField());
    settings.Pattern = QString::fromUtf8(nextField());
    const QString once = textOf(fields, flags & 64);
    const qsizetype times =
        std::min<qsizetype>(1 + repeat % 64, MaxText / std::max<qsizetype>(1, once.size()));
    const QString text = once.repeated(std::max<qsizetype>(1, times));

    const QString divider = dividerFor(choice, custom);
    const QStringList words = SplitWords(text, divider);
    checkSplit(text, choice, divider, words, stopAfter);

    for (const QString &word : words)
        check(stripFileNameChars(word) == withoutFileNameChars(word),
              "stripFileNameChars differs from removing the nine characters");

    const QByteArray page = writePage(settings, WordListSource(words));
    checkPage(page, settings, words);

    // The CLI writes from a file's bytes, straight into the page's bytes where it can (the words
    // that need the locale's case mapping through their decoded text), the window from the split
    // list of the decoded text: same page.
    const QByteArray bytes = (repeat & 64 ? Bom : QByteArray()) + text.toUtf8();
    // Turkish and Greek case mappings look at a letter's neighbours, the system's and German's
    // only for the sigma: words outside ASCII take the locale's mapping word by word or one
    // character at a time from their bytes.
    const QLocale locale = flags & 32    ? (cases & 128 ? QLocale(QLocale::Greek, QLocale::Greece)
                                                        : QLocale(QLocale::Turkish, QLocale::Turkey))
                           : cases & 128 ? QLocale(QLocale::German, QLocale::Germany)
                                         : QLocale::system();
    QString decoded;
    if (decodeSystemText(bytes, decoded)) {
        const QStringList fileWords = SplitWords(withCrLfLineBreaks(decoded), divider);
        const EncodedTextWordSource source(bytes, divider);
        const QByteArray filePage = writePage(settings, source, locale);
        check(filePage == writePage(settings, WordListSource(fileWords), locale),
              "the page from a file's bytes differs from the page from its word list");

        // A large input's page is composed in parts by worker threads, for every divider that
        // allows them: parts of a few bytes here, so that every input has some, and no worker
        // (one thread) to three.
        const qsizetype partSize = repeat & 128 ? 1 + repeat % 8 : 1 + bytes.size() / 4;
        const std::vector<EncodedTextWordSource> parts = source.parts(partSize);
        std::vector<const WordSource *> partPointers;
        for (const EncodedTextWordSource &part : parts)
            partPointers.push_back(&part);
        QByteArray partsPage;
        QBuffer buffer(&partsPage);
        buffer.open(QIODevice::WriteOnly);
        const int workers = int(bytes.size() % 4);
        check(PageWriter(settings, locale).write(source, partPointers, workers, buffer).ok(),
              "writing parts to a buffer failed");
        check(partsPage == filePage, "the page written in parts differs from the whole page");
    }
    return 0;
}
