/*
 * Tests MakeEntry::appendEntry, which turns one item into a page entry and appends it to page
 * text, and stripFileNameChars, which drops the filtered characters. The tests begin each page as
 * Before, so every comparison also checks that text already in the page is left alone.
 * Table-driven rows give the expected lines, which pageText ends with CR LF. The sweeps check
 * random, position-by-position and every-length items against referenceEntry under many settings
 * and locales, and stop at the first difference with a message that names the item.
 */
#include "core/makeentry.h"
#include "fruitsettings.h"
#include "referenceentry.h"

#include <QRandomGenerator>
#include <QTest>

// QTest::addColumn and QFETCH can carry these types in data rows only after they are declared as
// metatypes.
Q_DECLARE_METATYPE(Quenvar::PageSettings)
Q_DECLARE_METATYPE(Quenvar::CaseChoice)
Q_DECLARE_METATYPE(QLocale)

using namespace Quenvar;

namespace {

// The nine characters that the filter removes.
const QString StrippedChars = QStringLiteral("\\/<>?*:|\"");

// The page text before an entry, which appending must leave alone.
const QString Before = QStringLiteral("before\r\n");

// lines as they follow Before in the page.
QString pageText(const QStringList &lines)
{
    // A skipped item leaves only Before, so an empty list gives the whole expected page in that
    // case.
    QString text = Before;
    // Each line gets CR LF, so {"x", "<br>"} gives "before\r\nx\r\n<br>\r\n".
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// The page text with item's entry appended after Before; written tells whether it was.
QString appendedEntry(const QString &item, const PageSettings &settings, bool *written = nullptr,
                      const QLocale &locale = QLocale::system())
{
    QString out = Before;
    // A new MakeEntry is built for each call from the settings and locale, so no state carries
    // over from one item to the next.
    const bool appended = MakeEntry(settings, locale).appendEntry(item, out);
    if (written)
        *written = appended;
    return out;
}

// Why the entry appended for item differs from the reference, or nothing when it does not.
QString differenceFromReference(const QString &item, const PageSettings &settings,
                                const QLocale &locale = QLocale::system())
{
    // The reference entry goes after the same prefix, so a builder that changes Before also shows
    // up as a difference.
    const QString expected = Before + referenceEntry(item, settings, locale);
    const QString appended = appendedEntry(item, settings, nullptr, locale);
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
    // Both sweeps use the same rows, so the position sweep runs under every settings and locale
    // mix of the random sweep.
    void strippedCharAtEveryPosition_data() { longItemsMatchReference_data(); }
    void strippedCharAtEveryPosition();
    void partsOfEveryLength_data();
    void partsOfEveryLength();
};

// Rows give an item, settings and the expected lines after Before. An empty list means nothing may
// be appended.
void TestMakeEntry::entry_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<PageSettings>("settings");
    QTest::addColumn<QStringList>("lines");

    const QString br = QStringLiteral("<br>");
    const PageSettings base = fruitSettings();
    PageSettings s;

    // As the expected lines show, fruitSettings links under "fruit/" with type "html", and list
    // mode adds a "<br>" line after each anchor.
    QTest::newRow("plain word") << "Apple" << base
                                << QStringList{R"(<a href="fruit/Apple.html">Apple</a>)", br};
    // The filter works on the item before it is used, so both the link and the shown word lose the
    // '?'.
    QTest::newRow("filtered character removed")
        << "pe?ar" << base << QStringList{R"(<a href="fruit/pear.html">pear</a>)", br};
    QTest::newRow("empty word skipped") << "" << base << QStringList{};
    // An item made only of filtered characters becomes empty after stripping and is then skipped,
    // so the empty check must run after the filter.
    QTest::newRow("word of filtered characters skipped") << "*?" << base << QStringList{};

    s = base;
    s.SkipEmpty = false;
    // With SkipEmpty off, an empty word still writes an anchor, and the dot before the file type
    // stays.
    QTest::newRow("empty word kept") << "" << s << QStringList{R"(<a href="fruit/.html"></a>)", br};

    s = base;
    s.StripChars = false;
    // With the filter off, a slash in the word goes into the href as it is.
    QTest::newRow("filter off") << "a/b" << s
                                << QStringList{R"(<a href="fruit/a/b.html">a/b</a>)", br};

    s = base;
    s.LinkPath = QStringLiteral("fruit");
    // The path is joined to the word as it stands, with no separator added.
    QTest::newRow("no separator after path")
        << "Apple" << s << QStringList{R"(<a href="fruitApple.html">Apple</a>)", br};

    s = base;
    s.FileType.clear();
    // The dot is written even when the file type is empty.
    QTest::newRow("empty file type keeps the dot")
        << "Apple" << s << QStringList{R"(<a href="fruit/Apple.">Apple</a>)", br};

    s = base;
    s.LinkCase = CaseChoice::Upper;
    s.WordCase = CaseChoice::Lower;
    s.Target = QStringLiteral("_blank");
    // Link case covers the whole href, path and type included, while word case covers only the
    // shown text. The target attribute follows the href.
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
    // Any non-empty target is written, even one of spaces only.
    QTest::newRow("blank target still added")
        << "Apple" << s << QStringList{R"(<a href="fruit/Apple.html" target="  ">Apple</a>)", br};

    s = base;
    s.LinkCase = CaseChoice::Upper;
    s.Target = QStringLiteral("_Top");
    // Case mapping leaves the target alone, even when the link is uppercased.
    QTest::newRow("target keeps its case")
        << "a" << s << QStringList{R"(<a href="FRUIT/A.HTML" target="_Top">a</a>)", br};

    s = base;
    s.StripChars = false;
    s.LinkPath.clear();
    // No HTML escaping is done: &, quotes and angle brackets go out unchanged in both the href and
    // the text.
    QTest::newRow("nothing escaped")
        << R"(a&b 'c" <d>)" << s
        << QStringList{R"(<a href="a&b 'c" <d>.html">a&b 'c" <d></a>)", br};

    s = base;
    s.UsePattern = true;
    s.Pattern = QStringLiteral("<li>*href*</li>");
    // In pattern mode, *href* is replaced by the anchor and no "<br>" line follows.
    QTest::newRow("pattern") << "Apple" << s
                             << QStringList{R"(<li><a href="fruit/Apple.html">Apple</a></li>)"};

    s.Pattern = QStringLiteral("*HREF*");
    // The placeholder is matched with case, so "*HREF*" stays as it is.
    QTest::newRow("placeholder compared with case") << "Apple" << s << QStringList{"*HREF*"};

    s.Pattern = QStringLiteral("*href* *href*");
    // Every occurrence of the placeholder is replaced, not only the first.
    QTest::newRow("placeholder twice")
        << "Apple" << s
        << QStringList{
               R"(<a href="fruit/Apple.html">Apple</a> <a href="fruit/Apple.html">Apple</a>)"};

    s.Pattern.clear();
    // An empty pattern still writes one empty line, so written is true.
    QTest::newRow("empty pattern gives an empty line") << "Apple" << s << QStringList{""};

    s.Pattern = QStringLiteral("<p>\r\n*href*</p>");
    // A CR LF inside the pattern is kept, and only one CR LF ends the whole entry.
    QTest::newRow("line break stays inside the pattern line")
        << "Apple" << s << QStringList{"<p>\r\n<a href=\"fruit/Apple.html\">Apple</a></p>"};

    s.Pattern = QStringLiteral("*href*");
    // The filter strips the '*' characters to give the word "href". Because the inserted anchor is
    // not scanned again, no placeholder forms.
    QTest::newRow("inserted text is not searched again")
        << "*href*" << PageSettings(s) << QStringList{R"(<a href="fruit/href.html">href</a>)"};

    s.StripChars = false;
    // With the filter off, the anchor contains "*href*" itself, and it is still not replaced a
    // second time.
    QTest::newRow("placeholder in the word stays")
        << "*href*" << s << QStringList{R"(<a href="fruit/*href*.html">*href*</a>)"};

    s.Pattern = QStringLiteral("<i>x</i>");
    // A pattern without a placeholder is written for each item as it stands.
    QTest::newRow("pattern without placeholder") << "Apple" << s << QStringList{"<i>x</i>"};

    s = base;
    s.UsePattern = true;
    s.Pattern = QStringLiteral("<li>*href*</li>");
    // s is reset to base, so SkipEmpty holds again and an empty item is skipped in pattern mode
    // too.
    QTest::newRow("skipped in pattern mode") << "" << s << QStringList{};
}

void TestMakeEntry::entry()
{
    QFETCH(QString, item);
    QFETCH(PageSettings, settings);
    QFETCH(QStringList, lines);

    bool written = false;
    // written must be true exactly when lines are expected, so appending and its return value are
    // checked together.
    QCOMPARE(appendedEntry(item, settings, &written), pageText(lines));
    QCOMPARE(written, !lines.isEmpty());
}

// Rows give the item, both case choices, the locale, and the expected href and shown word under
// default settings, which the rows show give no path, type "html" and no target.
void TestMakeEntry::caseMapping_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<CaseChoice>("linkCase");
    QTest::addColumn<CaseChoice>("wordCase");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("word");

    const QLocale system = QLocale::system();
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const CaseChoice keep = CaseChoice::Keep;
    const CaseChoice upper = CaseChoice::Upper;
    const CaseChoice lower = CaseChoice::Lower;

    // ß uppercases to SS, so the word grows by one character while the kept link keeps ß.
    QTest::newRow("sharp s uppercases to two letters")
        << QStringLiteral("straße") << keep << upper << system << QStringLiteral("straße.html")
        << QStringLiteral("STRASSE");
    // The lower mapping treats the word's last sigma as word-final.
    QTest::newRow("final sigma lowers as final")
        << QStringLiteral("ΟΔΟΣ") << keep << lower << system << QStringLiteral("ΟΔΟΣ.html")
        << QStringLiteral("οδος");
    QTest::newRow("Cyrillic upper") << QStringLiteral("груша") << keep << upper << system
                                    << QStringLiteral("груша.html") << QStringLiteral("ГРУША");
    // Digits, '-' and '_' have no case and pass through unchanged.
    QTest::newRow("digits and signs stay")
        << QStringLiteral("a1-b_2") << keep << upper << system << QStringLiteral("a1-b_2.html")
        << QStringLiteral("A1-B_2");

    // ASCII words under each choice, and the signs just outside the two alphabets.
    QTest::newRow("ASCII: lower link, upper word")
        << QStringLiteral("Apple") << lower << upper << system << QStringLiteral("apple.html")
        << QStringLiteral("APPLE");
    QTest::newRow("ASCII: upper link, lower word")
        << QStringLiteral("Apple") << upper << lower << system << QStringLiteral("APPLE.HTML")
        << QStringLiteral("apple");
    QTest::newRow("ASCII: kept link, upper word")
        << QStringLiteral("Apple") << keep << upper << system << QStringLiteral("Apple.html")
        << QStringLiteral("APPLE");
    QTest::newRow("ASCII: upper link, kept word")
        << QStringLiteral("Apple") << upper << keep << system << QStringLiteral("APPLE.HTML")
        << QStringLiteral("Apple");
    // '@', '[', '`' and '{' sit right next to the ASCII letter ranges and must stay unchanged, so
    // an off-by-one range check fails these two rows.
    QTest::newRow("ASCII: signs beside the letters stay, upper")
        << QStringLiteral("@AZ[`az{~") << upper << upper << system
        << QStringLiteral("@AZ[`AZ{~.HTML") << QStringLiteral("@AZ[`AZ{~");
    QTest::newRow("ASCII: signs beside the letters stay, lower")
        << QStringLiteral("@AZ[`az{~") << lower << lower << system
        << QStringLiteral("@az[`az{~.html") << QStringLiteral("@az[`az{~");
    QTest::newRow("ASCII: long word, both cases")
        << QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") << upper << lower
        << system << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ.HTML")
        << QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");

    // Words outside ASCII, whose mapping may change their length or depend on neighbours.
    QTest::newRow("sharp s in the link")
        << QStringLiteral("Straße") << upper << lower << system << QStringLiteral("STRASSE.HTML")
        << QStringLiteral("straße");
    QTest::newRow("sharp s in link and word")
        << QStringLiteral("straße") << upper << upper << system << QStringLiteral("STRASSE.HTML")
        << QStringLiteral("STRASSE");
    // The link is mapped as one string with ".html" after the sigma, so the sigma is not final
    // there and lowers to σ. In the shown word it ends the text and takes its final form.
    QTest::newRow("sigma before the file type is not final")
        << QStringLiteral("ΟΔΟΣ") << lower << lower << system << QStringLiteral("οδοσ.html")
        << QStringLiteral("οδος");

    // Locales that map ASCII letters outside ASCII, and the C locale.
    QTest::newRow("Turkish: i uppercases dotted")
        << QStringLiteral("istanbul") << upper << lower << turkish
        << QStringLiteral("\u0130STANBUL.HTML") << QStringLiteral("istanbul");
    QTest::newRow("Turkish: I lowercases dotless")
        << QStringLiteral("Isparta") << lower << upper << turkish
        << QStringLiteral("\u0131sparta.html") << QStringLiteral("ISPARTA");
    QTest::newRow("Turkish: words without i and I")
        << QStringLiteral("Bursa") << lower << upper << turkish << QStringLiteral("bursa.html")
        << QStringLiteral("BURSA");
    QTest::newRow("C locale: i and I as in English")
        << QStringLiteral("Iris") << upper << lower << QLocale::c() << QStringLiteral("IRIS.HTML")
        << QStringLiteral("iris");
}

void TestMakeEntry::caseMapping()
{
    QFETCH(QString, item);
    QFETCH(CaseChoice, linkCase);
    QFETCH(CaseChoice, wordCase);
    QFETCH(QLocale, locale);
    QFETCH(QString, link);
    QFETCH(QString, word);

    // Only the case fields change from the defaults, so path, type and target match the expected
    // anchor format.
    PageSettings settings;
    settings.LinkCase = linkCase;
    settings.WordCase = wordCase;
    const QString anchor = QStringLiteral("<a href=\"%1\">%2</a>").arg(link, word);
    QCOMPARE(appendedEntry(item, settings, nullptr, locale),
             pageText({anchor, QStringLiteral("<br>")}));
}

void TestMakeEntry::stripsEveryFilteredCharacter()
{
    // All nine characters go, and the letters between them keep their order.
    QCOMPARE(stripFileNameChars(uR"(\a/b:c*d?e"f<g>h|i)"), QStringLiteral("abcdefghi"));
    // Non-ASCII letters and the dot are not filtered.
    QCOMPARE(stripFileNameChars(u"äpfel.txt"), QStringLiteral("äpfel.txt"));
}

void TestMakeEntry::longItemsMatchReference_data()
{
    QTest::addColumn<PageSettings>("settings");
    QTest::addColumn<QLocale>("locale");

    // The builder goes different ways for kept and converted case, ASCII words and others, with
    // and without the filter, and for patterns holding the link once or not.
    const QLocale system = QLocale::system();
    // Each row pairs settings with a locale, and both sweeps compare against referenceEntry under
    // it.
    PageSettings s = fruitSettings();
    QTest::newRow("kept case") << s << system;
    s.SkipEmpty = false;
    QTest::newRow("empty words kept") << s << system;
    s = fruitSettings();
    s.LinkCase = CaseChoice::Upper;
    s.WordCase = CaseChoice::Lower;
    s.Target = QStringLiteral("_blank");
    QTest::newRow("upper link, lower word, target") << s << system;
    QTest::newRow("upper link, lower word, Turkish")
        << s << QLocale(QLocale::Turkish, QLocale::Turkey);
    QTest::newRow("upper link, lower word, C locale") << s << QLocale::c();
    s.StripChars = false;
    s.SkipEmpty = false;
    QTest::newRow("upper link, lower word, filter off, empty words kept") << s << system;
    s = fruitSettings();
    s.WordCase = CaseChoice::Upper;
    QTest::newRow("kept link, upper word") << s << system;
    s = fruitSettings();
    s.LinkCase = CaseChoice::Lower;
    QTest::newRow("lower link, kept word") << s << system;
    s.LinkPath = QStringLiteral("Früchte/");
    // A non-ASCII path forces the lowered link out of pure ASCII even for ASCII words.
    QTest::newRow("lower link, path outside ASCII") << s << system;
    s = fruitSettings();
    s.LinkCase = CaseChoice::Lower;
    s.FileType = QStringLiteral("ΗΤΜΣ");
    QTest::newRow("lower link, file type outside ASCII") << s << system;
    s = fruitSettings();
    s.StripChars = false;
    QTest::newRow("filter off") << s << system;
    s = fruitSettings();
    s.UsePattern = true;
    s.Pattern = QStringLiteral("<li>*href*</li>");
    QTest::newRow("pattern") << s << system;
    s.WordCase = CaseChoice::Upper;
    s.LinkCase = CaseChoice::Lower;
    QTest::newRow("pattern, lower link, upper word") << s << system;
    s.Pattern = QStringLiteral("*href*|*href*\r\n*href*");
    // Three placeholders, one of them after a CR LF inside the pattern.
    QTest::newRow("pattern holding the link three times") << s << system;
    s.Pattern = QStringLiteral("<hr>");
    QTest::newRow("pattern without the link") << s << system;
}

void TestMakeEntry::longItemsMatchReference()
{
    QFETCH(PageSettings, settings);
    QFETCH(QLocale, locale);

    // Items long enough for the copies of eight characters at a time, with filtered characters
    // from dense to rare. U+015C, U+2A2A and U+3C3E hold a filtered character's code in a byte;
    // '@', '[', '`' and '{' stand beside the two alphabets; a rare sharp s changes a word's length
    // in upper case.
    QRandomGenerator random(20261214);
    const QString letters = QStringLiteral("aBz \u00e4\u015c\u2a2a\u3c3eiI@[`{");
    for (int round = 0; round < 3000; ++round) {
        // rarity is a power of two from 1 to 32, and a character is filtered with chance 1/rarity.
        // At 1, every character is filtered and the item strips to empty.
        const int rarity = 1 << random.bounded(6);
        QString item;
        // Lengths run from 0 to 89, so empty items are included.
        const int length = random.bounded(90);
        for (int i = 0; i < length; ++i) {
            const QString &from = random.bounded(rarity) == 0 ? StrippedChars : letters;
            item.append(from[random.bounded(from.size())]);
        }
        // About one item in eight ends in ß.
        if (random.bounded(8) == 0)
            item.append(u'\u00df');
        const QString difference = differenceFromReference(item, settings, locale);
        if (!difference.isEmpty())
            QFAIL(qPrintable(difference));
    }
}

void TestMakeEntry::strippedCharAtEveryPosition()
{
    QFETCH(PageSettings, settings);
    QFETCH(QLocale, locale);

    // Words of 1 to 40 characters with one filtered character at each place in turn.
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz\u00e4\u015c\u2a2a");
    for (qsizetype length = 1; length <= 40; ++length) {
        // The word takes the first length letters and pads with 'x' past the 29 available: length
        // 3 gives "abc", and length 32 gives the 29 letters and "xxx".
        const QString word =
            letters.first(qMin(length, letters.size())).leftJustified(length, u'x');
        for (qsizetype at = 0; at < length; ++at) {
            for (const QChar c : StrippedChars) {
                QString item = word;
                // Each of the nine filtered characters replaces the character at every position.
                // That is 820 positions over the 40 lengths, or 7380 items per row.
                item[at] = c;
                const QString difference = differenceFromReference(item, settings, locale);
                if (!difference.isEmpty())
                    QFAIL(qPrintable(difference));
            }
        }
    }
}

void TestMakeEntry::partsOfEveryLength_data()
{
    // Names which part of the entry the length sweep varies, while the others stay at their
    // fruitSettings values.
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
        // With SkipEmpty off, an empty word still writes at length 0, and written is checked for
        // every length.
        settings.SkipEmpty = false;
        QString item = QStringLiteral("Apple");
        QString word = item;
        if (swept == u"word") {
            item = word = text;
        } else if (swept == u"filtered") {
            // The item is the text with its last letter replaced by '?', which the filter strips:
            // length 3 gives item "ab?" and word "ab". At length 0, both stay empty.
            word = text.chopped(qMin(length, 1));
            item = word + (length > 0 ? QStringLiteral("?") : QString());
        } else if (swept == u"path") {
            settings.LinkPath = text;
        } else if (swept == u"type") {
            settings.FileType = text;
        } else {
            settings.Target = text;
        }
        // No target attribute is expected while Target is empty, as in the "target" row at length
        // 0.
        const QString target =
            settings.Target.isEmpty() ? QString() : QStringLiteral(" target=\"%1\"").arg(text);
        // The expected anchor is put together by hand from the same parts, so each part's bytes
        // must come out whole and in place.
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
