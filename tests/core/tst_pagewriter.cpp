/*
 * Tests the page as a whole: header, one entry per word, then footer, written by MakePage to a
 * file and by PageWriter::write to a device, either from one word source or from parts composed by
 * worker threads. Most tests compare routes that must give the same bytes: window text against its
 * SplitWords list, raw encoded bytes against their decoded word list, and parts against the whole
 * page. FailingBuffer rejects writes past a byte limit. WatchedPart counts how often a part is
 * composed and can throw std::bad_alloc. Together they check that failures stop the writing with
 * an error or the same exception, and that only a bounded number of parts were composed.
 */
#include "core/pagewriter.h"
#include "core/splitwords.h"
#include "files/makepage.h"
#include "fruitsettings.h"
#include "testfiles.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <new>

#include "pageframe.h"

using namespace Quenvar;

Q_DECLARE_METATYPE(Quenvar::PageSettings)
Q_DECLARE_METATYPE(Quenvar::DividerChoice)
Q_DECLARE_METATYPE(QLocale)

namespace {

// The three-byte UTF-8 byte-order mark that the tests expect before the header of a non-ASCII
// page.
const QByteArray Bom = "\xEF\xBB\xBF";

// Writes into an in-memory buffer with a fresh copy of writer. On error it returns "failed", which
// differs from any page and so fails the comparison.
QByteArray pageOf(const PageWriter &writer, const WordSource &words)
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    if (!PageWriter(writer).write(words, device).ok())
        return "failed";
    return device.data();
}

// sources holds pointers into parts, so parts must outlive the write.
QByteArray pageInParts(const PageWriter &writer, const WordSource &words,
                       const std::vector<EncodedTextWordSource> &parts, int workers)
{
    std::vector<const WordSource *> sources;
    for (const EncodedTextWordSource &part : parts)
        sources.push_back(&part);
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    // The whole source and the part sources are passed together, along with the number of worker
    // threads.
    if (!PageWriter(writer).write(words, sources, workers, device).ok())
        return "failed";
    return device.data();
}

} // namespace

class TestPageWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void page_data();
    void page();
    void secondPageReplacesFirst();
    void textPageIsWordListPage_data();
    void textPageIsWordListPage();
    void unwritablePath_data();
    void unwritablePath();
    void longPage_data();
    void longPage();
    void partsWriteTheSamePage_data();
    void partsWriteTheSamePage();
    void bytesGiveTheWordListPage_data();
    void bytesGiveTheWordListPage();
    void partsStopAtAFailingDevice_data();
    void partsStopAtAFailingDevice();
    void outOfMemoryInAWorkerLeavesTheWriting_data();
    void outOfMemoryInAWorkerLeavesTheWriting();

private:
    // A fresh directory before each test function keeps the files of one test out of the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPageWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Every file test writes under m_dir, so they all depend on this check.
    QVERIFY(m_dir->isValid());
}

void TestPageWriter::page_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<PageSettings>("settings");
    QTest::addColumn<QByteArray>("bytes");

    const PageSettings fruit = fruitSettings();
    const QStringList applePlum{"Apple", "plum"};

    // In list mode, each word gives an anchor line and a "<br>" line, both ending in CR LF,
    // between header and footer.
    QTest::newRow("list mode, two words")
        << applePlum << fruit
        << PageHeader
               + "<a href=\"fruit/Apple.html\">Apple</a>\r\n<br>\r\n"
                 "<a href=\"fruit/plum.html\">plum</a>\r\n<br>\r\n"
               + PageFooter;

    PageSettings pattern = fruit;
    pattern.UsePattern = true;
    pattern.Pattern = QStringLiteral("<li>*href*</li>");
    QTest::newRow("pattern mode, two words")
        << applePlum << pattern
        << PageHeader
               + "<li><a href=\"fruit/Apple.html\">Apple</a></li>\r\n"
                 "<li><a href=\"fruit/plum.html\">plum</a></li>\r\n"
               + PageFooter;

    PageSettings twoLinePattern = fruit;
    twoLinePattern.UsePattern = true;
    twoLinePattern.Pattern = QStringLiteral("<p>*href*\r\n</p>");
    // The pattern's own CR LF splits the entry across two file lines, and one more CR LF ends it.
    QTest::newRow("pattern with a line break spans two file lines")
        << QStringList{"a"} << twoLinePattern
        << PageHeader + "<p><a href=\"fruit/a.html\">a</a>\r\n</p>\r\n" + PageFooter;

    // With no entries, the header and footer still make up the page.
    QTest::newRow("empty list gives the frame")
        << QStringList{} << fruit << PageHeader + PageFooter;
    // Skipping every word, whether empty or filtered to empty, also leaves only the frame.
    QTest::newRow("all words skipped gives the frame")
        << QStringList{"", "?*", ""} << fruit << PageHeader + PageFooter;

    // Non-ASCII output puts the byte-order mark before the header.
    QTest::newRow("non-ASCII page starts with a byte-order mark")
        << QStringList{QStringLiteral("äpfel")} << PageSettings()
        << Bom + PageHeader + "<a href=\"äpfel.html\">äpfel</a>\r\n<br>\r\n" + PageFooter;

    PageSettings nonAsciiPath;
    nonAsciiPath.LinkPath = QStringLiteral("früchte/");
    // The empty word is skipped, so the non-ASCII path is never written and no mark is added: the
    // mark depends on the bytes written, not on the settings.
    QTest::newRow("non-ASCII setting never written gives no mark")
        << QStringList{""} << nonAsciiPath << PageHeader + PageFooter;

    PageSettings upper;
    upper.WordCase = CaseChoice::Upper;
    upper.LinkCase = CaseChoice::Upper;
    QTest::newRow("case mapping out of non-ASCII gives no mark")
        << QStringList{QStringLiteral("\u017f")} << upper // long s uppercases to S
        << PageHeader + "<a href=\"S.HTML\">S</a>\r\n<br>\r\n" + PageFooter;

    // The length 30 is given because the literal holds NUL bytes, which would otherwise end it
    // early: 9 + 1 + 7 + 1 + 4 + 2 + 4 + 2 = 30.
    QTest::newRow("NUL characters are written as they are")
        << QStringList{QString(QChar(0))} << PageSettings()
        << PageHeader + QByteArray("<a href=\"\0.html\">\0</a>\r\n<br>\r\n", 30) + PageFooter;
}

void TestPageWriter::page()
{
    QFETCH(QStringList, words);
    QFETCH(PageSettings, settings);
    QFETCH(QByteArray, bytes);

    const QString path = m_dir->filePath(QStringLiteral("temp.html"));
    const WriteResult result = MakePage(words, settings, path);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // The file must hold exactly these bytes, mark and frame included.
    QCOMPARE(readBytes(path), bytes);
}

void TestPageWriter::secondPageReplacesFirst()
{
    const QString path = m_dir->filePath(QStringLiteral("temp.html"));
    QVERIFY(MakePage({"first", "second", "third"}, PageSettings(), path).ok());
    QVERIFY(MakePage({"b"}, PageSettings(), path).ok());
    // The shorter page leaves nothing of the longer one, so the file is replaced rather than
    // overwritten in place.
    QCOMPARE(readBytes(path), PageHeader + "<a href=\"b.html\">b</a>\r\n<br>\r\n" + PageFooter);
}

void TestPageWriter::textPageIsWordListPage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("divider");
    QTest::addColumn<PageSettings>("settings");

    const QString crLf = QStringLiteral("\r\n");
    PageSettings upper = fruitSettings();
    upper.WordCase = CaseChoice::Upper;
    // The empty line between pear and plum gives an empty word, and both routes must treat it the
    // same way.
    QTest::newRow("lines") << "apple\r\npear\r\n\r\nplum" << crLf << PageSettings();
    QTest::newRow("letters outside ASCII, word case") << "äpfel\r\nгруша\r\nΟΔΟΣ" << crLf << upper;
    // What a file's bytes would read otherwise: each must stay the text's own.
    QTest::newRow("lone CR") << "apple\rpear\r\nplum" << crLf << PageSettings();
    QTest::newRow("lone LF") << "apple\npear\r\nplum" << crLf << PageSettings();
    QTest::newRow("CR at the end") << "apple\r\npear\r" << crLf << PageSettings();
    // (A string literal's leading U+FEFF is dropped on its way into a QString.)
    const QChar bom(0xFEFF);
    // The mark is built as a QChar, for the reason given in the comment above.
    QTest::newRow("byte-order mark first")
        << bom + QStringLiteral("apple\r\npear") << crLf << PageSettings();
    QTest::newRow("byte-order mark later")
        << QStringLiteral("apple\r\n") + bom + QStringLiteral("pear") << crLf << PageSettings();
    QTest::newRow("lone surrogate")
        << QStringLiteral("ap") + QChar(0xD800) + QStringLiteral("ple\r\npear") << crLf
        << PageSettings();
    // With a space divider, the CR LF stays inside the words on both routes.
    QTest::newRow("space divider, line breaks in words")
        << "apple pear\r\nplum  fig" << QStringLiteral(" ") << PageSettings();
    QTest::newRow("custom divider")
        << "apple;;pear;;;plum" << QStringLiteral(";;") << PageSettings();
    // 20000 repeats of three lines, so the text route handles a long text.
    QTest::newRow("long text in parts")
        << QStringLiteral("apple\r\nbirne\r\nгруша\r\n").repeated(20000) << crLf << upper;
}

// The window's text reaches the page as a file's bytes do where they read back as the text; the
// words are SplitWords' either way.
void TestPageWriter::textPageIsWordListPage()
{
    QFETCH(QString, text);
    QFETCH(QString, divider);
    QFETCH(PageSettings, settings);

    const QString fromText = m_dir->filePath(QStringLiteral("text.html"));
    const QString fromWords = m_dir->filePath(QStringLiteral("words.html"));
    // One page comes from the raw text and divider, the other from the list SplitWords gives. The
    // bytes must be equal.
    QVERIFY(MakePage(text, divider, settings, fromText).ok());
    QVERIFY(MakePage(SplitWords(text, divider), settings, fromWords).ok());
    QCOMPARE(readBytes(fromText), readBytes(fromWords));
}

void TestPageWriter::unwritablePath_data()
{
    QTest::addColumn<QString>("relativePath");

    // Permission bits do not stop root, so the paths are unwritable by their shape.
    QTest::newRow("folder is really a file") << "file/temp.html";
    QTest::newRow("missing folder") << "missing/temp.html";
    QTest::newRow("path is a folder") << "folder";
}

void TestPageWriter::unwritablePath()
{
    QFETCH(QString, relativePath);

    // An empty regular file named "file" and a directory named "folder" give the rows' paths their
    // shapes.
    QFile file(m_dir->filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));

    const WriteResult result = MakePage({"a"}, PageSettings(), m_dir->filePath(relativePath));
    QVERIFY(!result.ok());
    QVERIFY(!result.error.isEmpty());
    // The failed write must leave the directory exactly as it was: no new or partial file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{"file", "folder"}));
    // The existing file must not have been written through either.
    QCOMPARE(file.size(), 0);
}

// A device that takes limit bytes and fails after that.
class FailingBuffer : public QBuffer
{
public:
    // Writes are all or nothing against a limit, so the buffer never holds more than limit bytes.
    explicit FailingBuffer(qint64 limit)
        : m_limit(limit)
    {}

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        // A write that would pass the limit fails whole, which QIODevice reports as an error.
        if (this->size() + size > m_limit)
            return -1;
        return QBuffer::writeData(data, size);
    }

private:
    qint64 m_limit;
};

void TestPageWriter::longPage_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("limit"); // bytes the device takes; -1 for all

    QTest::newRow("short page") << 100 << qint64(-1);
    // 50000 words make a page far larger than one handed-on piece.
    QTest::newRow("page handed on many times") << 50000 << qint64(-1);
    QTest::newRow("device fails in the first text handed on") << 50000 << qint64(1000);
    QTest::newRow("device fails later") << 50000 << qint64(500000);
}

// A long page comes out whole and in order, and a failing device stops it with its error.
void TestPageWriter::longPage()
{
    QFETCH(int, count);
    QFETCH(qint64, limit);

    QStringList words;
    // The expected page is built by hand, one wN anchor and "<br>" per word in order.
    QByteArray expected = PageHeader;
    for (int i = 0; i < count; ++i) {
        words.append(QStringLiteral("w%1").arg(i));
        expected += "<a href=\"w" + QByteArray::number(i) + ".html\">w" + QByteArray::number(i)
                    + "</a>\r\n<br>\r\n";
    }
    expected += PageFooter;

    // Without a limit, the device takes exactly the expected size, so one extra byte would already
    // fail.
    FailingBuffer device(limit < 0 ? expected.size() : limit);
    QVERIFY(device.open(QIODevice::WriteOnly));
    const WriteResult written = PageWriter(PageSettings()).write(WordListSource(words), device);
    if (limit < 0) {
        QVERIFY2(written.ok(), qPrintable(written.error));
        QCOMPARE(device.data(), expected);
    } else {
        QVERIFY(!written.ok());
        QVERIFY(!written.error.isEmpty());
        // What got through must be a prefix of the page: in order, and nothing after the failed
        // write.
        QVERIFY(expected.startsWith(device.data()));
    }
}

void TestPageWriter::partsWriteTheSamePage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<PageSettings>("settings");

    // Long enough for the page text of each part to be handed on several times.
    QByteArray ascii;
    QByteArray mixed;
    for (int i = 0; i < 20000; ++i) {
        // Every seventh word ends in two LFs instead of CR LF, which mixes the line endings of the
        // text.
        ascii += "word" + QByteArray::number(i) + (i % 7 == 0 ? "\n\n" : "\r\n");
        // A single non-ASCII word, at word 15000, falls after the first part for the part sizes
        // tried.
        mixed += (i == 15000 ? "\xc3\xa4" : "w") + QByteArray::number(i) + "\r\n";
    }
    PageSettings keepEmpty = fruitSettings();
    keepEmpty.SkipEmpty = false;
    PageSettings pattern = fruitSettings();
    pattern.UsePattern = true;
    pattern.Pattern = QStringLiteral("<li>*href*</li>");

    QTest::newRow("ASCII") << ascii << fruitSettings();
    QTest::newRow("empty words kept") << ascii << keepEmpty;
    QTest::newRow("pattern") << ascii << pattern;
    QTest::newRow("non-ASCII word in the second part only") << mixed << fruitSettings();
}

// The page composed in parts by workers is the page composed in one, whether the parts are two,
// three or many and the workers none, one or more than the parts held ahead.
void TestPageWriter::partsWriteTheSamePage()
{
    QFETCH(QByteArray, text);
    QFETCH(PageSettings, settings);

    // The page written from the unsplit source is the reference for every split.
    const EncodedTextWordSource words(text, u"\r\n");
    QBuffer whole;
    QVERIFY(whole.open(QIODevice::WriteOnly));
    QVERIFY(PageWriter(settings).write(words, whole).ok());
    // Part sizes run from one byte to all but ten bytes, and each must give more than one part.
    for (qsizetype size : {qsizetype(1), qsizetype(1000), text.size() / 3, text.size() - 10}) {
        const std::vector<EncodedTextWordSource> parts = words.parts(size);
        QVERIFY(parts.size() > 1);
        std::vector<const WordSource *> sources;
        for (const EncodedTextWordSource &part : parts)
            sources.push_back(&part);
        // Zero workers up to seven, which is more workers than some splits have parts.
        for (int workers : {0, 1, 2, 7}) {
            QBuffer inParts;
            QVERIFY(inParts.open(QIODevice::WriteOnly));
            QVERIFY(PageWriter(settings).write(words, sources, workers, inParts).ok());
            // The message names the part size and worker count of a mismatch.
            QVERIFY2(inParts.data() == whole.data(),
                     qPrintable(QStringLiteral("part size %1, %2 workers").arg(size).arg(workers)));
        }
    }
}

void TestPageWriter::bytesGiveTheWordListPage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<DividerChoice>("choice");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<PageSettings>("settings");
    QTest::addColumn<QLocale>("locale");

    const PageSettings plain;
    const PageSettings fruit = fruitSettings();
    const QLocale c = QLocale::c();
    const auto enter = DividerChoice::Enter;
    const auto space = DividerChoice::Space;
    const auto other = DividerChoice::Another;
    const auto cased = [](CaseChoice link, CaseChoice word) {
        PageSettings settings = fruitSettings();
        settings.LinkCase = link;
        settings.WordCase = word;
        return settings;
    };
    const PageSettings upper = cased(CaseChoice::Upper, CaseChoice::Upper);
    const PageSettings lower = cased(CaseChoice::Lower, CaseChoice::Lower);
    const PageSettings upperLinkLowerWord = cased(CaseChoice::Upper, CaseChoice::Lower);
    PageSettings keepAll = fruit;
    keepAll.StripChars = false;
    keepAll.SkipEmpty = false;
    PageSettings foreign;
    foreign.LinkPath = QStringLiteral("früchte/");
    foreign.FileType = QStringLiteral("htmł");
    foreign.Target = QStringLiteral("ραμ");
    foreign.UsePattern = true;
    foreign.Pattern = QStringLiteral("<li>→*href*\r\n←</li>");
    PageSettings twoPlaceholders = fruit;
    twoPlaceholders.UsePattern = true;
    twoPlaceholders.Pattern = QStringLiteral("*href*|*href*");
    PageSettings noPlaceholder = fruit;
    noPlaceholder.UsePattern = true;
    noPlaceholder.Pattern = QStringLiteral("<hr>");
    PageSettings pattern = upperLinkLowerWord;
    pattern.UsePattern = true;
    pattern.Pattern = QStringLiteral("<li>*href*</li>");

    // Lone CR, lone LF, CR LF and runs of them, including breaks right after one another.
    const QByteArray breaks = "a\rb\nc\r\nd\r\re\n\nf\r\n\n\rg\r";
    QTest::newRow("lone CR, lone LF, CR LF") << breaks << enter << QString() << fruit << c;
    QTest::newRow("ends in CR LF") << QByteArray("a\r\nb\r\n") << enter << QString() << fruit << c;
    QTest::newRow("ends in LF") << QByteArray("a\nb\n") << enter << QString() << keepAll << c;
    QTest::newRow("empty words kept") << breaks << enter << QString() << keepAll << c;
    // An empty text must give the same page by both routes.
    QTest::newRow("empty text") << QByteArray() << enter << QString() << keepAll << c;
    QTest::newRow("byte-order mark") << Bom + "a\r\nb" << enter << QString() << fruit << c;
    QTest::newRow("byte-order mark, then LF")
        << Bom + "\nb\r" << enter << QString() << keepAll << c;
    QTest::newRow("byte-order mark alone") << Bom << enter << QString() << keepAll << c;
    QTest::newRow("two byte-order marks") << Bom + Bom + "a" << enter << QString() << fruit << c;
    QTest::newRow("byte-order mark inside")
        << "a\n" + Bom + "b" << enter << QString() << fruit << c;
    QTest::newRow("the nine characters")
        << QByteArray("a/b\n<>\n\"q\"\n\\|:*?x\nabcdefghijklmnopq?rstuvwxyz") << enter << QString()
        << fruit << c;
    QTest::newRow("the nine characters kept")
        << QByteArray("a/b\n<>\n\"q\"\n\\|:*?x") << enter << QString() << keepAll << c;
    // The length 7 keeps the NUL bytes in the literal.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\n\0\n", 7) << enter << QString() << fruit << c;

    // Words with ß, sigmas, long s, i and I, and a long mixed-case word, for every case choice.
    const QByteArray cases = "Apfel\nstraße\nÄPFEL\nΣΟΦΟΣ\nσοφός\nſ\nistanbul IRMAK\n"
                             "a-very-long-word-of-many-letters-AND-CAPITALS\nmIxEd\n";
    QTest::newRow("upper case") << cases << enter << QString() << upper << c;
    QTest::newRow("lower case") << cases << enter << QString() << lower << c;
    QTest::newRow("upper link, lower word")
        << cases << enter << QString() << upperLinkLowerWord << c;
    QTest::newRow("upper case, German")
        << cases << enter << QString() << upper << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("upper case, Turkish")
        << cases << enter << QString() << upper << QLocale(QLocale::Turkish, QLocale::Turkey);
    QTest::newRow("lower case, Turkish")
        << cases << space << QString() << lower << QLocale(QLocale::Turkish, QLocale::Turkey);
    QTest::newRow("pattern, cases") << cases << enter << QString() << pattern << c;
    QTest::newRow("non-ASCII path, type, target, pattern")
        << cases << enter << QString() << foreign << c;
    QTest::newRow("pattern twice") << cases << enter << QString() << twoPlaceholders << c;
    QTest::newRow("pattern without placeholder")
        << cases << enter << QString() << noPlaceholder << c;

    // Words outside ASCII change case one character at a time from their bytes where the locale
    // maps characters alone (one locale call for many characters), through the locale word by
    // word where a letter's neighbours count: the word list's page is the locale's mapping of
    // each whole link and word. The sigma lowers by its neighbours, Lithuanian i and I by the
    // accents after them, Greek capitals lose accents and gain diaereses, Armenian U+0587 has
    // its own capitals (with room from the nine characters or the shrinking dotless i), ligatures
    // and U+0149 grow, U+0390 grows past twice its bytes.
    const QByteArray letters =
        "straße\nİstanbul\nΟΔΟΣ\nοδός\nΣοφία\nΣ\nπΣ\nσ\nάλφα\nΜάιος\nρολόι\nǰ\nŉ\nﬀ\n"
        "և\nև**\nııև\nգետ\nгруша ЯБЛОКО\n苹果\nÄpfel-Apple\nI\u0301\ni\u0307\nΐ\nΐΐ\nÿµſ\nĳ\n𐐀𐐨\n"
        "ä/ö?ü*\n\"Σ\"\n<ﬀ>\nab:ΐ|cd\nstraße straße\n";
    // Five case mixes across nine locales make 45 rows over the same letters.
    const QList<std::pair<const char *, PageSettings>> letterCases = {
        {"upper", upper},
        {"lower", lower},
        {"upper link, lower word", upperLinkLowerWord},
        {"lower link, kept word", cased(CaseChoice::Lower, CaseChoice::Keep)},
        {"kept link, upper word", cased(CaseChoice::Keep, CaseChoice::Upper)},
    };
    for (const char *name :
         {"C", "en_US", "de_DE", "tr_TR", "az_AZ", "lt_LT", "el_GR", "hy_AM", "nl_NL"}) {
        // "C" takes QLocale::c(), and every other name is parsed as a locale name.
        const QLocale locale = name == QByteArrayView("C") ? c : QLocale(QLatin1StringView(name));
        for (const auto &[caseName, settings] : letterCases) {
            QTest::addRow("letters outside ASCII, %s, %s", caseName, name)
                << letters << enter << QString() << settings << locale;
        }
    }
    PageSettings nonAsciiPath = lower;
    nonAsciiPath.LinkPath = QStringLiteral("ΦΡΟΥΤΑ/");
    QTest::newRow("letters outside ASCII, non-ASCII path")
        << letters << enter << QString() << nonAsciiPath << c;
    PageSettings keepChars = upperLinkLowerWord;
    keepChars.StripChars = false;
    QTest::newRow("letters outside ASCII, the nine characters kept")
        << letters << enter << QString() << keepChars << QLocale(QLocale::German, QLocale::Germany);

    const QByteArray prose = " The quick  brown fox\r\njumps over\nthe lazy\rdog. \r\n";
    QTest::newRow("space, line breaks in words") << prose << space << QString() << fruit << c;
    QTest::newRow("space, kept empty") << prose << space << QString() << keepAll << c;
    QTest::newRow("space, upper") << prose + cases << space << QString() << upper << c;
    QTest::newRow("space, lower, German") << prose + cases << space << QString() << lower
                                          << QLocale(QLocale::German, QLocale::Germany);
    // Words at and beyond the length whose line breaks the entry writer turns into CR LF itself.
    const QByteArray longLines = QByteArray("x").repeated(250) + "\n" + QByteArray("äö").repeated(3)
                                 + "\r" + QByteArray("y").repeated(300) + "\nΣ\r\n\n\r" + " "
                                 + QByteArray("\r").repeated(257) + " "
                                 + QByteArray("\n").repeated(256);
    QTest::newRow("space, long words holding line breaks")
        << longLines << space << QString() << keepAll << c;
    QTest::newRow("space, long words holding line breaks, upper")
        << longLines << space << QString() << upper << c;
    QTest::newRow("space, long words holding line breaks, lower, Greek")
        << longLines << space << QString() << lower << QLocale(QLocale::Greek, QLocale::Greece);
    QTest::newRow("space, words of line breaks only, upper")
        << QByteArray("\n \r\r \n\n\nä\r ü\n\r") << space << QString() << upper << c;
    // Leading and trailing spaces give empty words, which keepAll writes.
    QTest::newRow("space at start and end")
        << QByteArray(" a b ") << space << QString() << keepAll << c;
    QTest::newRow("divider at start and end")
        << QByteArray(";;a;;b\n;;c;;") << other << ";;" << keepAll << c;
    // The final ';' is only half the divider, so it stays in the last word.
    QTest::newRow("divider meets its copy at the end")
        << QByteArray("x;;y;") << other << ";;" << keepAll << c;
    QTest::newRow("multi-byte divider")
        << QByteArray("a→b→→c\r\nd→") << other << QStringLiteral("→") << keepAll << c;
    QTest::newRow("two-character non-ASCII divider")
        << QByteArray("äöäaöäöbäö") << other << QStringLiteral("äö") << keepAll << c;
    // Dividers made of a repeated piece must split the same way on both routes however the matches
    // overlap.
    QTest::newRow("divider overlapping itself: aa")
        << QByteArray("xaaay aaaa\naaax a") << other << "aa" << keepAll << c;
    QTest::newRow("divider overlapping itself: abab")
        << QByteArray("ababababxabab\rabababa") << other << "abab" << keepAll << c;
    // A NUL divider, with the byte length 6 given for the NULs.
    QTest::newRow("divider NUL") << QByteArray("a\0b\0\0c", 6) << other << QString(QChar(0))
                                 << keepAll << c;
    QTest::newRow("divider holding a line break") << breaks << other << "\nb" << keepAll << c;
    // An empty divider must also give the same page by both routes.
    QTest::newRow("empty divider") << breaks << other << QString() << keepAll << c;

    // Words of every length around the sixteens they are moved in, each ending in or followed by
    // a character the entry looks for.
    QByteArray lengths;
    const QByteArray lasts[] = {"?", "ä", "\"", "x", "\r", "|"};
    for (int round = 0; round < 3; ++round) {
        for (int length = 1; length <= 40; ++length) {
            // The closing piece rotates with length and round, so each length meets several of
            // them across the three rounds.
            const QByteArray &last = lasts[(length + round) % std::size(lasts)];
            // Each word is length-1 letters and then the closing piece. A space follows, plus a
            // quote in round 1 or ä in round 2.
            lengths += QByteArray("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN").left(length - 1)
                       + last
                       + (round == 1   ? " \""
                          : round == 2 ? " ä"
                                       : " ")
                       + "\r\n";
        }
    }
    QTest::newRow("words of every length") << lengths << enter << QString() << fruit << c;
    QTest::newRow("words of every length, kept") << lengths << enter << QString() << keepAll << c;
    QTest::newRow("words of every length, upper") << lengths << enter << QString() << upper << c;
    QTest::newRow("words of every length, space") << lengths << space << QString() << fruit << c;

    QByteArray many;
    for (int i = 0; i < 30000; ++i) {
        // Every fifth word starts with "Äpfel". Lines end in LF for multiples of 7, otherwise CR
        // for multiples of 11, otherwise space CR LF.
        many += (i % 5 == 0 ? "Äpfel" : "word") + QByteArray::number(i)
                + (i % 7 == 0    ? "\n"
                   : i % 11 == 0 ? "\r"
                                 : " \r\n");
    }
    QTest::newRow("long text") << many << enter << QString() << fruit << c;
    QTest::newRow("long text, upper") << many << enter << QString() << upper << c;
    QTest::newRow("long text, space") << many << space << QString() << fruit << c;
    // The divider "d1" turns up inside words like "word1…", splitting them mid-token.
    QTest::newRow("long text, divider") << many << other << "d1" << pattern << c;
    // Threads that compose parts at the same time meet the same characters first.
    QTest::newRow("long text of letters outside ASCII")
        << letters.repeated(200) << enter << QString() << upperLinkLowerWord
        << QLocale(QLocale::Armenian, QLocale::Armenia);
}

// The page written straight from a file's bytes is the page of the word list its decoded text
// gives, on one thread and on many, whatever its parts.
void TestPageWriter::bytesGiveTheWordListPage()
{
    QFETCH(QByteArray, text);
    QFETCH(DividerChoice, choice);
    QFETCH(QString, custom);
    QFETCH(PageSettings, settings);
    QFETCH(QLocale, locale);

    QString decoded;
    // Every row's bytes must decode, or there is no expected list.
    QVERIFY(decodeSystemText(text, decoded));
    const QString divider = dividerFor(choice, custom);
    // The expected list is the decoded text with its line breaks made CR LF, split by the chosen
    // divider.
    const QStringList list = SplitWords(withCrLfLineBreaks(decoded), divider);
    const PageWriter writer(settings, locale);
    // One writer with the row's locale writes both the expected page and every page compared with
    // it.
    const QByteArray expected = pageOf(writer, WordListSource(list));

    const EncodedTextWordSource words(text, divider);
    // The raw-bytes source first, unsplit.
    QCOMPARE(pageOf(writer, words), expected);
    // Size 0 is included. The parts are tried as given, without requiring more than one.
    for (qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(1000),
                           text.size() / 2}) {
        const std::vector<EncodedTextWordSource> parts = words.parts(size);
        for (int workers : {0, 1, 2, 7}) {
            QVERIFY2(pageInParts(writer, words, parts, workers) == expected,
                     qPrintable(QStringLiteral("%1 parts of %2 bytes, %3 workers")
                                    .arg(parts.size())
                                    .arg(size)
                                    .arg(workers)));
        }
    }
}

// A part that counts how often it is composed, and can run out of memory instead.
class WatchedPart : public WordSource
{
public:
    // Holds the wrapped part and the counter by reference, so both must outlive the wrapper.
    WatchedPart(const WordSource &part, std::atomic<int> &composed, bool outOfMemory)
        : m_part(part)
        , m_composed(composed)
        , m_outOfMemory(outOfMemory)
    {}
    void forEachWord(const Visitor &visit) const override
    {
        // The count rises before the throw, so a failed composition counts too.
        ++m_composed;
        if (m_outOfMemory)
            throw std::bad_alloc();
        m_part.forEachWord(visit);
    }
    // Forwards to the wrapped part, so the wrapper changes only the count and the throw.
    bool isAscii() const override { return m_part.isAscii(); }

private:
    const WordSource &m_part;
    std::atomic<int> &m_composed;
    bool m_outOfMemory;
};

// About twenty parts of a page of a few MB.
QByteArray manyLines()
{
    QByteArray text;
    for (int i = 0; i < 100000; ++i)
        text += "word" + QByteArray::number(i) + "\r\n";
    return text;
}

struct PartedText
{
    // Members initialise in declaration order, and each one after text is built from the member
    // before it, so the order must stay.
    QByteArray text = manyLines();
    EncodedTextWordSource words{text, u"\r\n"};
    std::vector<EncodedTextWordSource> parts = words.parts(50000);
};

void TestPageWriter::partsStopAtAFailingDevice_data()
{
    QTest::addColumn<qint64>("limit"); // bytes the device takes
    QTest::addColumn<int>("workers");

    // Three limits for each worker count, reaching into the first, second and a later part as the
    // row names say.
    for (int workers : {1, 2, 3}) {
        const QByteArray of = ", " + QByteArray::number(workers) + " workers";
        QTest::newRow("in the first part" + of) << qint64(1000) << workers;
        QTest::newRow("in the second part" + of) << qint64(300000) << workers;
        QTest::newRow("in a later part" + of) << qint64(1000000) << workers;
    }
}

// A failing device stops the writing of parts with its error: no part is composed beyond those
// held ahead of the failed one, and the workers are ended when the writing returns.
void TestPageWriter::partsStopAtAFailingDevice()
{
    QFETCH(qint64, limit);
    QFETCH(int, workers);

    const PartedText parted;
    QBuffer whole;
    QVERIFY(whole.open(QIODevice::WriteOnly));
    QVERIFY(PageWriter(fruitSettings()).write(parted.words, whole).ok());
    // The limit is below the page's size, so the device must fail.
    QVERIFY(whole.size() > limit);

    // The part whose write fails: the first that ends beyond the limit.
    qsizetype failing = 0;
    // Each part is written alone, and its entry bytes (its page less the header and footer) are
    // added to the header length. The loop stops at the first part whose end passes the limit: if
    // part 0's entries alone pass 1000 bytes, failing stays 0.
    for (qint64 end = PageHeader.size();; ++failing) {
        QBuffer alone;
        QVERIFY(alone.open(QIODevice::WriteOnly));
        QVERIFY(PageWriter(fruitSettings()).write(parted.parts[failing], alone).ok());
        end += alone.size() - PageHeader.size() - PageFooter.size();
        if (end > limit)
            break;
    }

    std::atomic<int> composed = 0;
    std::vector<WatchedPart> watched;
    for (const EncodedTextWordSource &part : parted.parts)
        watched.emplace_back(part, composed, false);
    std::vector<const WordSource *> sources;
    for (const WatchedPart &part : watched)
        sources.push_back(&part);
    FailingBuffer device(limit);
    QVERIFY(device.open(QIODevice::WriteOnly));
    const WriteResult written =
        PageWriter(fruitSettings()).write(parted.words, sources, workers, device);
    QVERIFY(!written.ok());
    QVERIFY(!written.error.isEmpty());
    // What the device took is a prefix of the whole page.
    QVERIFY(whole.data().startsWith(device.data()));
    // At most the failed part's index plus two plus the worker count may be composed, so the parts
    // composed ahead stay bounded by the workers.
    QVERIFY2(composed <= failing + 2 + workers, qPrintable(QString::number(composed)));
    // The bound must be below the number of parts, or the check above could never fail.
    QVERIFY(qsizetype(parted.parts.size()) > failing + 2 + workers);
}

void TestPageWriter::outOfMemoryInAWorkerLeavesTheWriting_data()
{
    QTest::addColumn<int>("part"); // the part that runs out of memory
    QTest::addColumn<int>("workers");

    QTest::newRow("first part, one worker") << 0 << 1;
    QTest::newRow("first part, two workers") << 0 << 2;
    QTest::newRow("later part, two workers") << 5 << 2;
    // -1 stands for the last part, whatever the part count.
    QTest::newRow("last part, three workers") << -1 << 3;
}

// Out of memory while a worker composes a part leaves the writing as the same exception on the
// writing thread, as it would on one thread, for the caller's one report; no worker is left.
void TestPageWriter::outOfMemoryInAWorkerLeavesTheWriting()
{
    QFETCH(int, part);
    QFETCH(int, workers);

    const PartedText parted;
    const size_t failing = part < 0 ? parted.parts.size() - 1 : size_t(part);
    std::atomic<int> composed = 0;
    std::vector<WatchedPart> watched;
    for (size_t i = 0; i < parted.parts.size(); ++i)
        watched.emplace_back(parted.parts[i], composed, i == failing);
    std::vector<const WordSource *> sources;
    for (const WatchedPart &watchedPart : watched)
        sources.push_back(&watchedPart);
    QBuffer device;
    QVERIFY(device.open(QIODevice::WriteOnly));
    // The exception must reach the caller as std::bad_alloc, not as a failed WriteResult.
    QVERIFY_THROWS_EXCEPTION(
        std::bad_alloc, PageWriter(fruitSettings()).write(parted.words, sources, workers, device));
    // When the first part throws, not even the header has reached the device.
    if (failing == 0)
        QVERIFY(device.data().isEmpty());
    // Parts composed stay within the failing index plus two plus the worker count.
    QVERIFY(composed <= int(failing) + 2 + workers);
}

QTEST_APPLESS_MAIN(TestPageWriter)
#include "tst_pagewriter.moc"
