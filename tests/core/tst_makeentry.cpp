#include "core/makeentry.h"
#include "fruitsettings.h"
#include "referenceentry.h"

#include <QRandomGenerator>
#include <QTest>

Q_DECLARE_METATYPE(Quenvar::PageSettings)
Q_DECLARE_METATYPE(Quenvar::CaseChoice)

using namespace Quenvar;

namespace {

// The nine characters that the filter removes.
const QString StrippedChars = QStringLiteral("\\/<>?*:|\"");

// The page text before an entry, which appending must leave alone.
const QString Before = QStringLiteral("before\r\n");

// lines as they follow Before in the page.
QString pageText(const QStringList &lines)
{
    QString text = Before;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// The page text with item's entry appended after Before; written tells whether it was.
QString appendedEntry(const QString &item, const PageSettings &settings, bool *written = nullptr)
{
    QString out = Before;
    const bool appended = MakeEntry(settings).appendEntry(item, out);
    if (written)
        *written = appended;
    return out;
}

// Why the entry appended for item differs from the reference, or nothing when it does not.
QString differenceFromReference(const QString &item, const PageSettings &settings)
{
    const QString expected = Before + referenceEntry(item, settings);
    const QString appended = appendedEntry(item, settings);
    if (appended != expected)
        return QStringLiteral("item '%1' appended %2 instead of %3").arg(item, appended, expected);
    return {};
}

} // namespace

class TestMakeEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entry_data();
    void entry();
    void caseMapping_data();
    void caseMapping();
    void stripsEveryFilteredCharacter();
    void longItemsMatchReference_data();
    void longItemsMatchReference();
    void strippedCharAtEveryPosition_data() { longItemsMatchReference_data(); }
    void strippedCharAtEveryPosition();
    void partsOfEveryLength_data();
    void partsOfEveryLength();
};

void TestMakeEntry::entry_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<PageSettings>("settings");
    QTest::addColumn<QStringList>("lines");

    const QString br = QStringLiteral("<br>");
    const PageSettings base = fruitSettings();
    PageSettings s;

    QTest::newRow("plain word") << "Apple" << base
                                << QStringList{R"(<a href="fruit/Apple.html">Apple</a>)", br};
    QTest::newRow("filtered character removed")
        << "pe?ar" << base << QStringList{R"(<a href="fruit/pear.html">pear</a>)", br};
    QTest::newRow("empty word skipped") << "" << base << QStringList{};
    QTest::newRow("word of filtered characters skipped") << "*?" << base << QStringList{};

    s = base;
    s.SkipEmpty = false;
    QTest::newRow("empty word kept") << "" << s << QStringList{R"(<a href="fruit/.html"></a>)", br};

    s = base;
    s.StripChars = false;
    QTest::newRow("filter off") << "a/b" << s
                                << QStringList{R"(<a href="fruit/a/b.html">a/b</a>)", br};

    s = base;
    s.LinkPath = QStringLiteral("fruit");
    QTest::newRow("no separator after path")
        << "Apple" << s << QStringList{R"(<a href="fruitApple.html">Apple</a>)", br};

    s = base;
    s.FileType.clear();
    QTest::newRow("empty file type keeps the dot")
        << "Apple" << s << QStringList{R"(<a href="fruit/Apple.">Apple</a>)", br};

    s = base;
    s.LinkCase = CaseChoice::Upper;
    s.WordCase = CaseChoice::Lower;
    s.Target = QStringLiteral("_blank");
    QTest::newRow("upper link, lower word, target")
        << "Apple" << s
        << QStringList{R"(<a href="FRUIT/APPLE.HTML" target="_blank">apple</a>)", br};

    s = base;
    s.LinkCase = CaseChoice::Lower;
    s.LinkPath = QStringLiteral("Pics/");
    s.FileType = QStringLiteral("HTML");
    QTest::newRow("lower link covers path and type")
        << "Apple" << s << QStringList{R"(<a href="pics/apple.html">Apple</a>)", br};

    s = base;
    s.Target = QStringLiteral("  ");
    QTest::newRow("blank target still added")
        << "Apple" << s << QStringList{R"(<a href="fruit/Apple.html" target="  ">Apple</a>)", br};

    s = base;
    s.LinkCase = CaseChoice::Upper;
    s.Target = QStringLiteral("_Top");
    QTest::newRow("target keeps its case")
        << "a" << s << QStringList{R"(<a href="FRUIT/A.HTML" target="_Top">a</a>)", br};

    s = base;
    s.StripChars = false;
    s.LinkPath.clear();
    QTest::newRow("nothing escaped")
        << R"(a&b 'c" <d>)" << s
        << QStringList{R"(<a href="a&b 'c" <d>.html">a&b 'c" <d></a>)", br};

    s = base;
    s.UsePattern = true;
    s.Pattern = QStringLiteral("<li>*href*</li>");
    QTest::newRow("pattern") << "Apple" << s
                             << QStringList{R"(<li><a href="fruit/Apple.html">Apple</a></li>)"};

    s.Pattern = QStringLiteral("*HREF*");
    QTest::newRow("placeholder compared with case") << "Apple" << s << QStringList{"*HREF*"};

    s.Pattern = QStringLiteral("*href* *href*");
    QTest::newRow("placeholder twice")
        << "Apple" << s
        << QStringList{
               R"(<a href="fruit/Apple.html">Apple</a> <a href="fruit/Apple.html">Apple</a>)"};

    s.Pattern.clear();
    QTest::newRow("empty pattern gives an empty line") << "Apple" << s << QStringList{""};

    s.Pattern = QStringLiteral("<p>\r\n*href*</p>");
    QTest::newRow("line break stays inside the pattern line")
        << "Apple" << s << QStringList{"<p>\r\n<a href=\"fruit/Apple.html\">Apple</a></p>"};

    s.Pattern = QStringLiteral("*href*");
    QTest::newRow("inserted text is not searched again")
        << "*href*" << PageSettings(s) << QStringList{R"(<a href="fruit/href.html">href</a>)"};

    s.StripChars = false;
    QTest::newRow("placeholder in the word stays")
        << "*href*" << s << QStringList{R"(<a href="fruit/*href*.html">*href*</a>)"};

    s.Pattern = QStringLiteral("<i>x</i>");
    QTest::newRow("pattern without placeholder") << "Apple" << s << QStringList{"<i>x</i>"};

    s = base;
    s.UsePattern = true;
    s.Pattern = QStringLiteral("<li>*href*</li>");
    QTest::newRow("skipped in pattern mode") << "" << s << QStringList{};
}

void TestMakeEntry::entry()
{
    QFETCH(QString, item);
    QFETCH(PageSettings, settings);
    QFETCH(QStringList, lines);

    bool written = false;
    QCOMPARE(appendedEntry(item, settings, &written), pageText(lines));
    QCOMPARE(written, !lines.isEmpty());
}

void TestMakeEntry::caseMapping_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<CaseChoice>("wordCase");
    QTest::addColumn<QString>("word");

    QTest::newRow("sharp s uppercases to two letters")
        << QStringLiteral("straße") << CaseChoice::Upper << QStringLiteral("STRASSE");
    QTest::newRow("final sigma lowers as final")
        << QStringLiteral("ΟΔΟΣ") << CaseChoice::Lower << QStringLiteral("οδος");
    QTest::newRow("Cyrillic upper")
        << QStringLiteral("груша") << CaseChoice::Upper << QStringLiteral("ГРУША");
    QTest::newRow("digits and signs stay")
        << QStringLiteral("a1-b_2") << CaseChoice::Upper << QStringLiteral("A1-B_2");
}

void TestMakeEntry::caseMapping()
{
    QFETCH(QString, item);
    QFETCH(CaseChoice, wordCase);
    QFETCH(QString, word);

    PageSettings settings;
    settings.WordCase = wordCase;
    const QString anchor = QStringLiteral("<a href=\"%1.html\">%2</a>").arg(item, word);
    QCOMPARE(appendedEntry(item, settings), pageText({anchor, QStringLiteral("<br>")}));
}

void TestMakeEntry::stripsEveryFilteredCharacter()
{
    QCOMPARE(stripFileNameChars(uR"(\a/b:c*d?e"f<g>h|i)"), QStringLiteral("abcdefghi"));
    QCOMPARE(stripFileNameChars(u"äpfel.txt"), QStringLiteral("äpfel.txt"));
}

void TestMakeEntry::longItemsMatchReference_data()
{
    QTest::addColumn<PageSettings>("settings");

    // The builder goes different ways for kept and converted case, with and without the filter.
    PageSettings s = fruitSettings();
    QTest::newRow("kept case") << s;
    s.SkipEmpty = false;
    QTest::newRow("empty words kept") << s;
    s = fruitSettings();
    s.LinkCase = CaseChoice::Upper;
    s.WordCase = CaseChoice::Lower;
    s.Target = QStringLiteral("_blank");
    QTest::newRow("upper link, lower word, target") << s;
    s = fruitSettings();
    s.StripChars = false;
    QTest::newRow("filter off") << s;
    s = fruitSettings();
    s.UsePattern = true;
    s.Pattern = QStringLiteral("<li>*href*</li>");
    QTest::newRow("pattern") << s;
}

void TestMakeEntry::longItemsMatchReference()
{
    QFETCH(PageSettings, settings);

    // Items long enough for the copies of eight characters at a time, with filtered characters
    // from dense to rare. U+015C, U+2A2A and U+3C3E hold a filtered character's code in a byte.
    QRandomGenerator random(20261214);
    const QString letters = QStringLiteral("aBz \u00e4\u015c\u2a2a\u3c3e");
    for (int round = 0; round < 3000; ++round) {
        const int rarity = 1 << random.bounded(6);
        QString item;
        const int length = random.bounded(90);
        for (int i = 0; i < length; ++i) {
            const QString &from = random.bounded(rarity) == 0 ? StrippedChars : letters;
            item.append(from[random.bounded(from.size())]);
        }
        const QString difference = differenceFromReference(item, settings);
        if (!difference.isEmpty())
            QFAIL(qPrintable(difference));
    }
}

void TestMakeEntry::strippedCharAtEveryPosition()
{
    QFETCH(PageSettings, settings);

    // Words of 1 to 40 characters with one filtered character at each place in turn.
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz\u00e4\u015c\u2a2a");
    for (qsizetype length = 1; length <= 40; ++length) {
        const QString word =
            letters.first(qMin(length, letters.size())).leftJustified(length, u'x');
        for (qsizetype at = 0; at < length; ++at) {
            for (const QChar c : StrippedChars) {
                QString item = word;
                item[at] = c;
                const QString difference = differenceFromReference(item, settings);
                if (!difference.isEmpty())
                    QFAIL(qPrintable(difference));
            }
        }
    }
}

void TestMakeEntry::partsOfEveryLength_data()
{
    QTest::addColumn<QString>("swept");
    QTest::newRow("word") << "word";
    QTest::newRow("word with a filtered character last") << "filtered";
    QTest::newRow("link path") << "path";
    QTest::newRow("file type") << "type";
    QTest::newRow("target") << "target";
}

// The parts of an entry are copied in blocks of a few sizes: every length from 0 to 40 of each
// part must come out whole, with nothing of its neighbours overwritten.
void TestMakeEntry::partsOfEveryLength()
{
    QFETCH(QString, swept);

    for (int length = 0; length <= 40; ++length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + i % 26);
        PageSettings settings = fruitSettings();
        settings.SkipEmpty = false;
        QString item = QStringLiteral("Apple");
        QString word = item;
        if (swept == u"word") {
            item = word = text;
        } else if (swept == u"filtered") {
            word = text.chopped(qMin(length, 1));
            item = word + (length > 0 ? QStringLiteral("?") : QString());
        } else if (swept == u"path") {
            settings.LinkPath = text;
        } else if (swept == u"type") {
            settings.FileType = text;
        } else {
            settings.Target = text;
        }
        const QString target =
            settings.Target.isEmpty() ? QString() : QStringLiteral(" target=\"%1\"").arg(text);
        const QString anchor = QStringLiteral("<a href=\"") + settings.LinkPath + word + u'.'
                               + settings.FileType + u'"' + target + u'>' + word
                               + QStringLiteral("</a>");
        bool written = false;
        QCOMPARE(appendedEntry(item, settings, &written),
                 pageText({anchor, QStringLiteral("<br>")}));
        QVERIFY(written);
    }
}

QTEST_APPLESS_MAIN(TestMakeEntry)
#include "tst_makeentry.moc"
