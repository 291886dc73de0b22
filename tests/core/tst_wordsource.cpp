/*
 * Tests EncodedTextWordSource, which splits a file's bytes into words while decoding them, against
 * SplitWords run on the whole decoded text. The texts are random mixes of ASCII, every kind of
 * line break, characters of two to four bytes and semicolons, large enough to be decoded in many
 * pieces. The joined pieces of decodeTextPieces must equal the decoded text with CR LF breaks, and
 * invalid bytes must yield no words at all. The source's parts, at every part size, must give the
 * whole text's words in order and agree on isAscii.
 */
#include "core/splitwords.h"
#include "core/systemtext.h"
#include "core/wordsource.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Quenvar;

// Lets DividerChoice be a column type for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Quenvar::DividerChoice)

namespace {

// Collects every word the source hands to the callback, returning true each time.
QStringList wordsOf(const WordSource &source)
{
    QStringList words;
    source.forEachWord([&words](QStringView word) {
        words.append(word.toString());
        return true;
    });
    return words;
}

// Large enough to be decoded in many pieces, with every kind of line break, multi-byte
// characters and dividers falling across the pieces' ends.
QByteArray randomText(quint32 seed, qsizetype size)
{
    QRandomGenerator random(seed);
    // Picks are uniform among these eleven makings, so lone CR, lone LF and CR LF all appear, and
    // ";;" can form longer runs.
    const QList<QByteArray> makings = {
        "a",  "b",   " ", "\r\n", "\n", "\r", "\xc3\xa4", "\xe2\x86\x92", "\xf0\x9f\x8d\x8e",
        ";;", "word"};
    QByteArray text;
    while (text.size() < size)
        text += makings[random.bounded(int(makings.size()))];
    return text;
}

} // namespace

// A file's bytes split while they are decoded give the words of the whole decoded text.
class TestWordSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodedMatchesDecoded_data();
    void encodedMatchesDecoded();
    void invalidBytesGiveNoWords();
    void partsGiveTheWholeWords_data();
    void partsGiveTheWholeWords();
};

void TestWordSource::encodedMatchesDecoded_data()
{
    QTest::addColumn<DividerChoice>("choice");
    QTest::addColumn<QString>("custom");

    QTest::newRow("enter") << DividerChoice::Enter << QString();
    QTest::newRow("space") << DividerChoice::Space << QString();
    QTest::newRow("two semicolons") << DividerChoice::Another << ";;";
    // A divider that starts with a line break and ends with a letter, so it spans a break.
    QTest::newRow("line break inside divider") << DividerChoice::Another << "\r\nb";
    QTest::newRow("two line breaks") << DividerChoice::Another << "\r\n\r\n";
    QTest::newRow("non-ASCII divider") << DividerChoice::Another << QStringLiteral("ä");
    QTest::newRow("empty divider") << DividerChoice::Another << "";
}

void TestWordSource::encodedMatchesDecoded()
{
    QFETCH(DividerChoice, choice);
    QFETCH(QString, custom);

    for (quint32 seed : {1u, 2u, 3u}) {
        const QByteArray bytes = randomText(seed, 600 * 1024);
        QString decoded;
        QVERIFY(decodeSystemText(bytes, decoded));
        // The expected text has every break made CR LF, because both comparisons below require the
        // pieces and the words to carry CR LF breaks.
        const QString text = withCrLfLineBreaks(decoded);

        QString joined;
        QVERIFY(decodeTextPieces(bytes, [&joined](QStringView piece) {
            joined.append(piece);
            return true;
        }));
        QCOMPARE(joined, text);

        const EncodedTextWordSource encoded(bytes, dividerFor(choice, custom));
        QVERIFY(encoded.isValid());
        // The multi-byte makings make these texts non-ASCII.
        QCOMPARE(encoded.isAscii(), false);
        QCOMPARE(wordsOf(encoded), SplitWords(text, dividerFor(choice, custom)));
    }
}

void TestWordSource::invalidBytesGiveNoWords()
{
    // A single bad byte after 300 KiB of valid text, with more text after it. The source must
    // report invalid and give no word at all, not even from before the fault.
    QByteArray bytes = randomText(4, 300 * 1024);
    bytes.append("\xff");
    bytes.append(randomText(5, 1024));
    const EncodedTextWordSource encoded(bytes, u"\r\n");
    QVERIFY(!encoded.isValid());
    QVERIFY(wordsOf(encoded).isEmpty());
}

void TestWordSource::partsGiveTheWholeWords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DividerChoice>("choice");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<bool>("splits");

    const QByteArray breaks = "a\r\n\r\nb\rc\n\nd\r\r\n\xc3\xa4\n\re\r\n\nf\r\r";
    // The last column tells whether parts(0) gives more than one part; with Enter as divider these
    // texts do.
    QTest::newRow("every kind of line break")
        << breaks << DividerChoice::Enter << QString() << true;
    QTest::newRow("last word without line break")
        << breaks + "last" << DividerChoice::Enter << QString() << true;
    QTest::newRow("byte-order mark first")
        << "\xef\xbb\xbf" + breaks << DividerChoice::Enter << QString() << true;
    QTest::newRow("random text") << randomText(6, 3000) << DividerChoice::Enter << QString()
                                 << true;
    QTest::newRow("line break typed as another divider")
        << breaks << DividerChoice::Another << "\r\n"
        << true;
    // After an occurrence of a divider that cannot overlap itself the scan holds nothing either.
    const QByteArray spaced = "The quick  brown\r\nfox\njumps \xc3\xa4 over\r \xef\xbb\xbf dog ";
    // The line-break text holds no space, so with a space divider it stays one part.
    QTest::newRow("space divider") << breaks << DividerChoice::Space << QString() << false;
    QTest::newRow("space divider, blanks") << spaced << DividerChoice::Space << QString() << true;
    QTest::newRow("space divider, byte-order mark first")
        << "\xef\xbb\xbf" + spaced << DividerChoice::Space << QString() << true;
    QTest::newRow("space divider, random text")
        << randomText(7, 3000) << DividerChoice::Space << QString() << true;
    QTest::newRow("letter and semicolon")
        << randomText(8, 3000) << DividerChoice::Another << "a;" << true;
    // The same text as the row above, so only the divider, which can overlap itself, turns
    // splitting off.
    QTest::newRow("two semicolons overlap")
        << randomText(8, 3000) << DividerChoice::Another << ";;" << false;
    QTest::newRow("multi-byte divider")
        << randomText(9, 3000) << DividerChoice::Another << QStringLiteral("\u2192") << true;
    QTest::newRow("byte-order mark as divider")
        << "\xef\xbb\xbf" + spaced << DividerChoice::Another << QStringLiteral("\ufeff") << true;
    QTest::newRow("divider overlapping itself: aa")
        << QByteArray("xaaay aaaa\naaax a") << DividerChoice::Another << "aa" << false;
    QTest::newRow("divider overlapping itself: abab")
        << QByteArray("ababababxabab\rabababa") << DividerChoice::Another << "abab" << false;
    QTest::newRow("divider holding a line break")
        << breaks << DividerChoice::Another << "\r\nb" << false;
}

// Wherever the text is divided, the parts' words one after the other are the whole text's words.
void TestWordSource::partsGiveTheWholeWords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(DividerChoice, choice);
    QFETCH(QString, custom);
    QFETCH(bool, splits);

    // The whole source's words are the reference that every division must reproduce.
    const EncodedTextWordSource whole(bytes, dividerFor(choice, custom));
    const QStringList words = wordsOf(whole);
    // With a size of 0, more than one part must come back exactly when the row says the text
    // splits.
    QCOMPARE(whole.parts(0).size() > 1, splits);
    // Every size from 0 to the whole length is tried, so a text of about 3000 bytes is divided
    // about 3000 ways.
    for (qsizetype size = 0; size <= bytes.size(); ++size) {
        QStringList partWords;
        bool ascii = true;
        for (const EncodedTextWordSource &part : whole.parts(size)) {
            partWords += wordsOf(part);
            // The whole must be ASCII exactly when every part is.
            ascii = ascii && part.isAscii();
        }
        QVERIFY2(partWords == words, qPrintable(QStringLiteral("parts of %1 bytes").arg(size)));
        QCOMPARE(ascii, whole.isAscii());
    }
}

QTEST_APPLESS_MAIN(TestWordSource)
#include "tst_wordsource.moc"
