#include "core/pagewriter.h"
#include "files/makepage.h"
#include "fruitsettings.h"
#include "testfiles.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "pageframe.h"

using namespace Quenvar;

Q_DECLARE_METATYPE(Quenvar::PageSettings)

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";

} // namespace

class TestPageWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void page_data();
    void page();
    void secondPageReplacesFirst();
    void unwritablePath_data();
    void unwritablePath();
    void pageOfManyChunks_data();
    void pageOfManyChunks();
    void partsWriteTheSamePage_data();
    void partsWriteTheSamePage();
    void partsStopAtAFailingDevice_data();
    void partsStopAtAFailingDevice();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPageWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPageWriter::page_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<PageSettings>("settings");
    QTest::addColumn<QByteArray>("bytes");

    const PageSettings fruit = fruitSettings();
    const QStringList applePlum{"Apple", "plum"};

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
    QTest::newRow("pattern with a line break spans two file lines")
        << QStringList{"a"} << twoLinePattern
        << PageHeader + "<p><a href=\"fruit/a.html\">a</a>\r\n</p>\r\n" + PageFooter;

    QTest::newRow("empty list gives the frame")
        << QStringList{} << fruit << PageHeader + PageFooter;
    QTest::newRow("all words skipped gives the frame")
        << QStringList{"", "?*", ""} << fruit << PageHeader + PageFooter;

    QTest::newRow("non-ASCII page starts with a byte-order mark")
        << QStringList{QStringLiteral("äpfel")} << PageSettings()
        << Bom + PageHeader + "<a href=\"äpfel.html\">äpfel</a>\r\n<br>\r\n" + PageFooter;

    PageSettings nonAsciiPath;
    nonAsciiPath.LinkPath = QStringLiteral("früchte/");
    QTest::newRow("non-ASCII setting never written gives no mark")
        << QStringList{""} << nonAsciiPath << PageHeader + PageFooter;

    PageSettings upper;
    upper.WordCase = CaseChoice::Upper;
    upper.LinkCase = CaseChoice::Upper;
    QTest::newRow("case mapping out of non-ASCII gives no mark")
        << QStringList{QStringLiteral("\u017f")} << upper // long s uppercases to S
        << PageHeader + "<a href=\"S.HTML\">S</a>\r\n<br>\r\n" + PageFooter;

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
    QCOMPARE(readBytes(path), bytes);
}

void TestPageWriter::secondPageReplacesFirst()
{
    const QString path = m_dir->filePath(QStringLiteral("temp.html"));
    QVERIFY(MakePage({"first", "second", "third"}, PageSettings(), path).ok());
    QVERIFY(MakePage({"b"}, PageSettings(), path).ok());
    QCOMPARE(readBytes(path), PageHeader + "<a href=\"b.html\">b</a>\r\n<br>\r\n" + PageFooter);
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

    QFile file(m_dir->filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));

    const WriteResult result = MakePage({"a"}, PageSettings(), m_dir->filePath(relativePath));
    QVERIFY(!result.ok());
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{"file", "folder"}));
    QCOMPARE(file.size(), 0);
}

// A device that takes limit bytes and fails after that.
class FailingBuffer : public QBuffer
{
public:
    explicit FailingBuffer(qint64 limit)
        : m_limit(limit)
    {}

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        if (this->size() + size > m_limit)
            return -1;
        return QBuffer::writeData(data, size);
    }

private:
    qint64 m_limit;
};

void TestPageWriter::pageOfManyChunks_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("limit"); // bytes the device takes; -1 for all

    QTest::newRow("one chunk") << 100 << qint64(-1);
    QTest::newRow("many chunks") << 50000 << qint64(-1);
    QTest::newRow("device fails in the first chunk") << 50000 << qint64(1000);
    QTest::newRow("device fails after some chunks") << 50000 << qint64(500000);
}

// A page of many chunks comes out whole and in order, and a failing device stops it with its
// error.
void TestPageWriter::pageOfManyChunks()
{
    QFETCH(int, count);
    QFETCH(qint64, limit);

    QStringList words;
    QByteArray expected = PageHeader;
    for (int i = 0; i < count; ++i) {
        words.append(QStringLiteral("w%1").arg(i));
        expected += "<a href=\"w" + QByteArray::number(i) + ".html\">w" + QByteArray::number(i)
                    + "</a>\r\n<br>\r\n";
    }
    expected += PageFooter;

    FailingBuffer device(limit < 0 ? expected.size() : limit);
    QVERIFY(device.open(QIODevice::WriteOnly));
    PageWriter writer{PageSettings()};
    const bool written = writer.write(WordListSource(words), device);
    if (limit < 0) {
        QVERIFY(written);
        QCOMPARE(device.data(), expected);
    } else {
        QVERIFY(!written);
        QVERIFY(!writer.errorString().isEmpty());
        QVERIFY(expected.startsWith(device.data()));
    }
}

void TestPageWriter::partsWriteTheSamePage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<PageSettings>("settings");

    // Long enough for several chunks of page text in each part.
    QByteArray ascii;
    QByteArray mixed;
    for (int i = 0; i < 20000; ++i) {
        ascii += "word" + QByteArray::number(i) + (i % 7 == 0 ? "\n\n" : "\r\n");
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

// The page composed in parts on two threads is the page composed in one, whether the parts are
// two, three or many.
void TestPageWriter::partsWriteTheSamePage()
{
    QFETCH(QByteArray, text);
    QFETCH(PageSettings, settings);

    const EncodedTextWordSource words(text, u"\r\n");
    QBuffer whole;
    QVERIFY(whole.open(QIODevice::WriteOnly));
    QVERIFY(PageWriter(settings).write(words, whole));
    for (qsizetype size : {qsizetype(1), qsizetype(1000), text.size() / 3, text.size() - 10}) {
        const std::vector<EncodedTextWordSource> parts = words.parts(size);
        QVERIFY(parts.size() > 1);
        std::vector<const WordSource *> sources;
        for (const EncodedTextWordSource &part : parts)
            sources.push_back(&part);
        QBuffer inParts;
        QVERIFY(inParts.open(QIODevice::WriteOnly));
        QVERIFY(PageWriter(settings).write(words, sources, inParts));
        QVERIFY2(inParts.data() == whole.data(), qPrintable(QString::number(size)));
    }
}

void TestPageWriter::partsStopAtAFailingDevice_data()
{
    QTest::addColumn<qint64>("limit"); // bytes the device takes

    QTest::newRow("in the first part") << qint64(1000);
    QTest::newRow("in a part composed by the helper") << qint64(300000);
    QTest::newRow("in a later part") << qint64(1000000);
}

// A failing device stops the writing of parts with its error, the helper thread ended.
void TestPageWriter::partsStopAtAFailingDevice()
{
    QFETCH(qint64, limit);

    QByteArray text;
    for (int i = 0; i < 100000; ++i)
        text += "word" + QByteArray::number(i) + "\r\n";
    const EncodedTextWordSource words(text, u"\r\n");
    const std::vector<EncodedTextWordSource> parts = words.parts(50000);
    std::vector<const WordSource *> sources;
    for (const EncodedTextWordSource &part : parts)
        sources.push_back(&part);
    QBuffer whole;
    QVERIFY(whole.open(QIODevice::WriteOnly));
    QVERIFY(PageWriter(fruitSettings()).write(words, whole));
    QVERIFY(whole.size() > limit);

    FailingBuffer device(limit);
    QVERIFY(device.open(QIODevice::WriteOnly));
    PageWriter writer(fruitSettings());
    QVERIFY(!writer.write(words, sources, device));
    QVERIFY(!writer.errorString().isEmpty());
    QVERIFY(whole.data().startsWith(device.data()));
}

QTEST_APPLESS_MAIN(TestPageWriter)
#include "tst_pagewriter.moc"
