/*
 * Tests how text is split into words at a divider. It checks how a divider choice and custom text
 * become the divider, and checks SplitWords on fixed cases. It also compares SplitWords on random
 * and exhaustive texts against referenceSplit, a slow scan that goes character by character. The
 * same texts are fed to WordScanner in random pieces, and the result must equal the words of the
 * whole text. Random tests use fixed seeds, so a failing text recurs on every run.
 */
#include "core/splitwords.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Quenvar;

// Lets QtTest hold DividerChoice in a data column and read it back with QFETCH.
Q_DECLARE_METATYPE(Quenvar::DividerChoice)

namespace {

// The scan as the word list's definition gives it, character by character: the reference that
// the fast splitter must match.
QStringList referenceSplit(const QString &text, DividerChoice choice, const QString &custom)
{
    QString divider = custom;
    if (choice == DividerChoice::Enter)
        divider = QStringLiteral("\r\n");
    if (choice == DividerChoice::Space)
        divider = QStringLiteral(" ");
    QStringList words;
    // Appending the divider closes the last word. So "a" with " " gives {"a"}, and empty text
    // gives one empty word.
    const QString joined = text + divider;
    const qsizetype n = joined.size();
    QString current;
    qsizetype p = 0;
    while (p < n) {
        // Near the end mid returns fewer characters, so an unfinished divider there never matches
        // and its characters join the current word.
        if (joined.mid(p, divider.size()) == divider) {
            words.append(current);
            current.clear();
            // Skips the rest of a matched divider, with ++p stepping past its last character, so
            // its characters cannot start another match. For "aaa" with "aa", joined is "aaaaa":
            // matches at 0 and 2 give {"", ""}, and the "a" at 4 is never closed, so it is
            // dropped.
            if (choice == DividerChoice::Enter)
                p += 1;
            if (choice == DividerChoice::Another)
                p += divider.size() - 1;
        } else {
            current.append(joined[p]);
        }
        ++p;
    }
    return words;
}

// Characters of no divider, among them some whose low byte is that of a divider character
// (U+0161, U+2061, U+0D0A), which a search by bytes would take for it.
const QString Filler = QStringLiteral("xy\u0161z\u2061w\u0d0av");

// The words of text fed to a scanner in pieces of random length.
QStringList splitInPieces(const QString &text, DividerChoice choice, const QString &custom,
                          QRandomGenerator &random)
{
    QStringList words;
    // Returning true asks the scanner to go on reporting words.
    const auto collect = [&words](QStringView word) {
        words.append(word.toString());
        return true;
    };
    WordScanner scanner(dividerFor(choice, custom));
    qsizetype at = 0;
    while (at < text.size()) {
        // The size is anywhere from 0 to what remains, so pieces can be empty and cuts can fall
        // inside a divider.
        const qsizetype size = random.bounded(int(text.size() - at) + 1);
        scanner.feed(QStringView(text).sliced(at, size), collect);
        at += size;
    }
    // Called once after the last piece with an empty view. The words reported here must complete
    // the list, or it would differ from the whole-text split.
    scanner.finish({}, collect);
    return words;
}

// A text of up to maxLength characters taken at random from alphabet.
QString randomText(QRandomGenerator &random, const QString &alphabet, int maxLength)
{
    QString text;
    // The length is 0 to maxLength inclusive, so empty texts are tested too.
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        text.append(alphabet[random.bounded(alphabet.size())]);
    return text;
}

// Fails the test when words is not what the reference scan gives for text.
#define COMPARE_WITH_REFERENCE(text, words, how)                                                   \
    do {                                                                                           \
        const QStringList expected_ = referenceSplit(text, choice, custom);                        \
        if ((words) != expected_) {                                                                \
            qWarning() << "text" << (text) << how << (words) << "instead of" << expected_;         \
            QFAIL("split differs from the reference scan");                                        \
        }                                                                                          \
    } while (false)

} // namespace

// Three tests reuse matchesReferenceScan_data, so they run for the same divider choices as
// matchesReferenceScan.
class TestSplitWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dividerOfChoice_data();
    void dividerOfChoice();
    void split_data();
    void split();
    void matchesReferenceScan_data();
    void matchesReferenceScan();
    void piecesMatchReferenceScan_data() { matchesReferenceScan_data(); }
    void piecesMatchReferenceScan();
    void longTextsMatchReferenceScan_data() { matchesReferenceScan_data(); }
    void longTextsMatchReferenceScan();
    void dividerAtEveryPosition_data() { matchesReferenceScan_data(); }
    void dividerAtEveryPosition();
    void emptyCustomDivider_data();
    void emptyCustomDivider();
    void scanStopsWhenAsked();
};

void TestSplitWords::dividerOfChoice_data()
{
    QTest::addColumn<DividerChoice>("choice");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("divider");

    const auto other = DividerChoice::Another;
    // Enter and Space ignore the custom text.
    QTest::newRow("Enter") << DividerChoice::Enter << ";"
                           << "\r\n";
    QTest::newRow("Space") << DividerChoice::Space << "\n"
                           << " ";
    QTest::newRow("own text") << other << " ;; "
                              << " ;; ";
    QTest::newRow("own text, empty") << other << ""
                                     << "";
    // In a custom divider each lone LF or CR becomes CR LF, while a CR LF pair stays as it is. So
    // "\n\r" is two breaks.
    QTest::newRow("LF LF") << other << "\n\n"
                           << "\r\n\r\n";
    QTest::newRow("lone CR") << other << "a\rb"
                             << "a\r\nb";
    QTest::newRow("CR LF stays") << other << "\r\n"
                                 << "\r\n";
    QTest::newRow("LF CR is two line breaks") << other << "\n\r"
                                              << "\r\n\r\n";
    QTest::newRow("line and paragraph separators stay")
        << other << QStringLiteral("\u2028\u2029\ufdd0") << QStringLiteral("\u2028\u2029\ufdd0");
}

void TestSplitWords::dividerOfChoice()
{
    QFETCH(DividerChoice, choice);
    QFETCH(QString, custom);
    QFETCH(QString, divider);

    QCOMPARE(dividerFor(choice, custom), divider);
}

void TestSplitWords::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<DividerChoice>("choice");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QStringList>("words");

    const auto space = DividerChoice::Space;
    const auto enter = DividerChoice::Enter;
    const auto other = DividerChoice::Another;
    const QString none;

    QTest::newRow("two words at a blank")
        << "one two" << space << none << QStringList{"one", "two"};
    QTest::newRow("two blanks give an empty word")
        << "one  two" << space << none << QStringList{"one", "", "two"};
    QTest::newRow("leading blank") << " one" << space << none << QStringList{"", "one"};
    QTest::newRow("trailing blank") << "one " << space << none << QStringList{"one", ""};
    // Enter with empty text gives one empty word, while an empty divider with empty text gives
    // none (see the row below).
    QTest::newRow("empty text is one empty word") << "" << enter << none << QStringList{""};
    QTest::newRow("empty line between lines")
        << "a\r\n\r\nb" << enter << none << QStringList{"a", "", "b"};
    QTest::newRow("text ending in a line break") << "a\r\n"
                                                 << enter << none << QStringList{"a", ""};
    QTest::newRow("lone LF does not cut") << "a\nb" << enter << none << QStringList{"a\nb"};
    QTest::newRow("lone CR does not cut") << "a\rb\r\n" << enter << none << QStringList{"a\rb", ""};
    QTest::newRow("Space and Enter ignore the custom divider")
        << "a;b c" << space << ";" << QStringList{"a;b", "c"};
    QTest::newRow("two-character divider")
        << "red;;green" << other << ";;" << QStringList{"red", "green"};
    QTest::newRow("divider at the end") << "a;b;" << other << ";" << QStringList{"a", "b", ""};
    // "A-b-a" with "a": only the last 'a' and the appended one match, giving "A-b-" and then an
    // empty word.
    QTest::newRow("divider compared with case")
        << "A-b-a" << other << "a" << QStringList{"A-b-", ""};
    QTest::newRow("divider repeated") << "abab" << other << "ab" << QStringList{"", "", ""};
    QTest::newRow("overlapping divider drops the rest")
        << "aaa" << other << "aa" << QStringList{"", ""};
    QTest::newRow("empty text, empty divider") << "" << other << "" << QStringList{};
    QTest::newRow("non-ASCII words and divider")
        << QStringLiteral("äpfel→birnen→") << other << QStringLiteral("→")
        << QStringList{QStringLiteral("äpfel"), QStringLiteral("birnen"), ""};
    QTest::newRow("no-break space is not a blank") << QStringLiteral("a\u00a0b c") << space << none
                                                   << QStringList{QStringLiteral("a\u00a0b"), "c"};
    // In "ababc" the three characters at 0 and at 1 don't match, and the match at 2 closes "ab".
    QTest::newRow("divider longer than the text") << "ab" << other << "abc" << QStringList{"ab"};
    // "\n\n" becomes "\r\n\r\n", so the single CR LF between "two" and "three" does not cut.
    QTest::newRow("line breaks of the divider match CR LF")
        << "one\r\n\r\ntwo\r\nthree" << other << "\n\n"
        << QStringList{"one", "two\r\nthree"};
}

void TestSplitWords::split()
{
    QFETCH(QString, text);
    QFETCH(DividerChoice, choice);
    QFETCH(QString, custom);
    QFETCH(QStringList, words);

    // The divider comes through dividerFor, so the expected lists include the line-break
    // normalization.
    QCOMPARE(SplitWords(text, dividerFor(choice, custom)), words);
}

void TestSplitWords::matchesReferenceScan_data()
{
    QTest::addColumn<DividerChoice>("choice");
    QTest::addColumn<QString>("custom");

    // Custom dividers of every length, some that overlap themselves and the other choices' own:
    // the fast search must agree with the scan in every case.
    QTest::newRow("Enter") << DividerChoice::Enter << QString();
    QTest::newRow("Space") << DividerChoice::Space << QString();
    const QStringList dividers = {"a", "ab", "aa", "aba", "\r\n", " ", "bab"};
    for (const QString &divider : dividers) {
        // CR LF is spelled out in the tag so the row name prints readably.
        const QString tag =
            QStringLiteral("Another '%1'").arg(QString(divider).replace("\r\n", "CRLF"));
        QTest::newRow(qPrintable(tag)) << DividerChoice::Another << divider;
    }
}

// The reference takes custom as it stands, so agreement relies on dividerFor returning these
// dividers unchanged, as the "own text" and "CR LF stays" rows check.
void TestSplitWords::matchesReferenceScan()
{
    QFETCH(DividerChoice, choice);
    QFETCH(QString, custom);

    // A fixed seed gives the same 2000 texts on every run.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 2000; ++round) {
        // The alphabet holds every character of the dividers, so whole dividers, unfinished
        // dividers and lone CR or LF are frequent.
        const QString text = randomText(random, QStringLiteral("ab \r\n"), 11);
        COMPARE_WITH_REFERENCE(text, SplitWords(text, dividerFor(choice, custom)), "gave");
    }
}

void TestSplitWords::piecesMatchReferenceScan()
{
    QFETCH(DividerChoice, choice);
    QFETCH(QString, custom);

    // A text fed a piece at a time, cut anywhere (inside a divider too), splits as a whole.
    QRandomGenerator random(1214);
    // One generator draws both the texts and the cut sizes, so a run repeats exactly.
    for (int round = 0; round < 2000; ++round) {
        const QString text = randomText(random, QStringLiteral("ab \r\n"), 15);
        COMPARE_WITH_REFERENCE(text, splitInPieces(text, choice, custom, random), "in pieces gave");
    }
}

void TestSplitWords::longTextsMatchReferenceScan()
{
    QFETCH(DividerChoice, choice);
    QFETCH(QString, custom);

    // Words long enough for the search's blocks of sixteen characters, with dividers from dense
    // to rare, whole and cut into pieces.
    QRandomGenerator random(141226);
    const QString dividerChars = QStringLiteral("ab \r\n");
    for (int round = 0; round < 3000; ++round) {
        // Rarity is a power of two from 1 to 32. With 32, about one character in 32 comes from the
        // divider characters, which gives long filler runs; with 1, every character does.
        const int rarity = 1 << random.bounded(6);
        QString text;
        const int length = random.bounded(100);
        for (int i = 0; i < length; ++i) {
            const QString &from = random.bounded(rarity) == 0 ? dividerChars : Filler;
            text.append(from[random.bounded(from.size())]);
        }
        COMPARE_WITH_REFERENCE(text, SplitWords(text, dividerFor(choice, custom)), "gave");
        COMPARE_WITH_REFERENCE(text, splitInPieces(text, choice, custom, random), "in pieces gave");
    }
}

void TestSplitWords::dividerAtEveryPosition()
{
    QFETCH(DividerChoice, choice);
    QFETCH(QString, custom);

    // Texts of up to 72 characters with the divider, or only its start, at every position; once
    // alone and once followed by a second divider at the end.
    const QString divider = dividerFor(choice, custom);
    // The divider is inserted whole, as its first character, and without its last character. For
    // "aba" this gives "aba", "a" and "ab"; for CR LF the last two are the same "\r".
    QStringList inserts = {divider, divider.first(1), divider.chopped(1)};
    inserts.removeDuplicates();
    // For a one-character divider, chopped(1) is empty and compares equal to QString(), so it is
    // removed rather than inserted as nothing.
    inserts.removeAll(QString());
    for (qsizetype length = 1; length <= 72; ++length) {
        QString base;
        for (qsizetype i = 0; i < length; ++i)
            base.append(Filler[i % Filler.size()]);
        for (const QString &insert : inserts) {
            // replace overwrites as many characters as it inserts, so the text keeps its length.
            for (qsizetype at = 0; at + insert.size() <= length; ++at) {
                QString text = base;
                text.replace(at, insert.size(), insert);
                // The appended divider puts a second divider right at the end, after one that may
                // sit close to it.
                for (const QString &candidate : {text, text + divider})
                    COMPARE_WITH_REFERENCE(candidate, SplitWords(candidate, divider), "gave");
            }
        }
    }
}

void TestSplitWords::emptyCustomDivider_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("empty text gives no words") << "" << QStringList{};
    QTest::newRow("a text is one word") << "one two\r\nthree" << QStringList{"one two\r\nthree"};
}

void TestSplitWords::emptyCustomDivider()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);

    // The empty divider is passed straight to SplitWords, not through dividerFor.
    QCOMPARE(SplitWords(text, QString()), words);
}

void TestSplitWords::scanStopsWhenAsked()
{
    QStringList seen;
    scanWords(u"a b c d", u" ", [&seen](QStringView word) {
        seen.append(word.toString());
        // After "a" the list holds 1 word and the callback returns true. After "b" it holds 2 and
        // returns false, so "c" and "d" are never reported.
        return seen.size() < 2;
    });
    QCOMPARE(seen, (QStringList{"a", "b"}));
}

// Builds main without an application object; the moc include is needed because the Q_OBJECT class
// is defined in this file.
QTEST_APPLESS_MAIN(TestSplitWords)
#include "tst_splitwords.moc"
