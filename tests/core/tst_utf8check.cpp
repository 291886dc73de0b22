/*
 * Tests every version of the UTF-8 validity check against Qt's QByteArrayView::isValidUtf8, which
 * each test uses as the reference. versions() lists the chosen and plain checks and, where built
 * in, the AVX and AVX2 ones. Each data slot adds one row per version holding its index in that
 * list, and FETCH_VERSION turns the index back into the function, skipping versions the processor
 * cannot run. placedAnywhere puts hand-written sequences at many offsets, everySequence tries
 * every short byte sequence at three places, and randomTexts checks generated and partly spoiled
 * texts. Sequences also end a text with continuation bytes just past it, so a check that reads
 * beyond its view fails.
 */
#include "core/utf8check.h"
#include "core/utf8checkversions.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Quenvar;

namespace {

// Each version of the check; the processor runs the first and perhaps not all the others.
struct Version
{
    const char *name;
    // Takes the bytes and returns whether they are valid UTF-8.
    bool (*check)(QByteArrayView);
    // False when the processor lacks the version's instructions; that version's rows are then
    // skipped.
    bool runs;
};

QList<Version> versions()
{
    // Rows store an index into this list and FETCH_VERSION looks it up in a fresh call, so the
    // order must stay the same between calls. The first two entries always run.
    QList<Version> all{{"chosen", &isValidUtf8, true}, {"plain", &Detail::isValidUtf8Plain, true}};
#if QUENVAR_UTF8_CHECK_AVX_VERSIONS
    all.append({"AVX", &Detail::isValidUtf8Avx, Detail::avxAvailable()});
    all.append({"AVX2", &Detail::isValidUtf8Avx2, Detail::avx2Available()});
#endif
    return all;
}

// The version of the current row, or a skip where the processor lacks its instructions.
#define FETCH_VERSION(check)                                                                       \
    QFETCH(int, version);                                                                          \
    const Version chosenVersion = versions().at(version);                                          \
    if (!chosenVersion.runs)                                                                       \
        QSKIP("the processor lacks this version's instructions");                                  \
    const auto check = chosenVersion.check

QByteArray hex(QByteArrayView bytes)
{
    // Space-separated hex, used in failure messages so the offending bytes can be read.
    return bytes.toByteArray().toHex(' ');
}

// Text of every shape: runs of ASCII, line breaks, and characters of two to four bytes, each
// of any code point of its length but the surrogates.
QByteArray randomText(QRandomGenerator &random, qsizetype size)
{
    // Of the eight kinds, three give a run of 1 to 79 printable ASCII bytes, one gives a CR LF and
    // four give a character. The loop stops only once size is reached, so the text may overrun it
    // by up to 79 bytes.
    QByteArray text;
    while (text.size() < size) {
        const int kind = random.bounded(8);
        if (kind < 3) {
            const int run = random.bounded(1, 80);
            for (int i = 0; i < run; ++i)
                text.append(char(random.bounded(0x20, 0x7F)));
        } else if (kind == 3) {
            text.append("\r\n");
        } else {
            const char32_t least[] = {0x80, 0x800, 0x10000};
            const char32_t most[] = {0x7FF, 0xFFFF, 0x10FFFF};
            // Kinds 4 and 5 both give 2, kind 6 gives 3 and kind 7 gives 4, so two-byte characters
            // are drawn twice as often as the others.
            const int length = kind == 4 ? 2 : kind - 3;
            char32_t code;
            do {
                // bounded's upper end is exclusive, hence the +1, so the largest code point of the
                // length can be drawn. Surrogates lie only in the three-byte range and are drawn
                // again.
                code = char32_t(random.bounded(int(least[length - 2]), int(most[length - 2]) + 1));
            } while (code >= 0xD800 && code <= 0xDFFF);
            // Going through QString yields the UTF-8 bytes of the one code point.
            text.append(QString::fromUcs4(&code, 1).toUtf8());
        }
    }
    return text;
}

// A byte replaced, put in or taken out, or the end cut off: the text may stay valid or not.
void spoil(QRandomGenerator &random, QByteArray &text)
{
    // An empty text has no position to pick, so it is left as it is.
    if (text.isEmpty())
        return;
    const qsizetype at = random.bounded(int(text.size()));
    switch (random.bounded(4)) {
    case 0:
        text[at] = char(random.bounded(256));
        break;
    case 1:
        text.insert(at, char(random.bounded(256)));
        break;
    case 2:
        text.remove(at, 1);
        break;
    default:
        // Cuts one to three bytes; chop empties the text when fewer remain.
        text.chop(random.bounded(1, 4));
        break;
    }
}

} // namespace

class TestUtf8Check : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placedAnywhere_data();
    void placedAnywhere();
    void everySequence_data();
    void everySequence();
    void randomTexts_data();
    void randomTexts();
};

void TestUtf8Check::placedAnywhere_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<bool>("valid");

    const struct
    {
        const char *name;
        QByteArray sequence;
        bool valid;
    } cases[] = {
        {"nothing", "", true},
        {"NUL", QByteArray("\0", 1), true},
        {"DEL", "\x7f", true},
        {"least of two bytes", "\xc2\x80", true},
        {"most of two bytes", "\xdf\xbf", true},
        {"overlong two bytes C0", "\xc0\x80", false},
        {"overlong two bytes C1", "\xc1\xbf", false},
        {"least of three bytes", "\xe0\xa0\x80", true},
        {"overlong three bytes", "\xe0\x9f\xbf", false},
        {"overlong three-byte NUL", "\xe0\x80\x80", false},
        {"E1", "\xe1\x80\x80", true},
        {"EC", "\xec\xbf\xbf", true},
        {"last before the surrogates", "\xed\x9f\xbf", true},
        {"first surrogate", "\xed\xa0\x80", false},
        {"last surrogate", "\xed\xbf\xbf", false},
        {"ED 80", "\xed\x80\x80", true},
        {"first after the surrogates", "\xee\x80\x80", true},
        {"noncharacter FDD0", "\xef\xb7\x90", true},
        {"noncharacter FFFE", "\xef\xbf\xbe", true},
        {"noncharacter FFFF", "\xef\xbf\xbf", true},
        {"byte-order mark", "\xef\xbb\xbf", true},
        {"least of four bytes", "\xf0\x90\x80\x80", true},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf", false},
        {"overlong four-byte NUL", "\xf0\x80\x80\x80", false},
        {"F1", "\xf1\x80\x80\x80", true},
        {"F3", "\xf3\xbf\xbf\xbf", true},
        {"F4 80", "\xf4\x80\x80\x80", true},
        {"last code point", "\xf4\x8f\xbf\xbf", true},
        {"above the last code point", "\xf4\x90\x80\x80", false},
        {"F4 BF", "\xf4\xbf\xbf\xbf", false},
        {"F5", "\xf5\x80\x80\x80", false},
        {"F7", "\xf7\xbf\xbf\xbf", false},
        {"five bytes", "\xf8\x88\x80\x80\x80", false},
        {"six bytes", "\xfc\x84\x80\x80\x80\x80", false},
        {"FE", "\xfe", false},
        {"FF", "\xff", false},
        {"lone continuation byte 80", "\x80", false},
        {"lone continuation byte BF", "\xbf", false},
        {"two continuation bytes", "\x80\x80", false},
        {"one continuation byte too many after two", "\xc2\x80\x80", false},
        {"one continuation byte too many after three", "\xe1\x80\x80\x80", false},
        {"one continuation byte too many after four", "\xf1\x80\x80\x80\x80", false},
        {"two bytes, ASCII second",
         "\xc2"
         "A",
         false},
        {"three bytes, ASCII second",
         "\xe1"
         "A\x80",
         false},
        {"three bytes, ASCII third",
         "\xe1\x80"
         "A",
         false},
        {"four bytes, ASCII second",
         "\xf1"
         "A\x80\x80",
         false},
        {"four bytes, ASCII third",
         "\xf1\x80"
         "A\x80",
         false},
        {"four bytes, ASCII fourth",
         "\xf1\x80\x80"
         "A",
         false},
        {"first byte after a first byte", "\xc2\xc2\x80", false},
        {"three bytes, first byte third", "\xe1\x80\xc2\x80", false},
        {"four bytes, first byte fourth", "\xf1\x80\x80\xc2\x80", false},
        {"cut two bytes", "\xc2", false},
        {"cut three bytes after one", "\xe1", false},
        {"cut three bytes after two", "\xe1\x80", false},
        {"cut E0 A0", "\xe0\xa0", false},
        {"cut four bytes after one", "\xf1", false},
        {"cut four bytes after two", "\xf1\x80", false},
        {"cut four bytes after three", "\xf1\x80\x80", false},
        {"cut last code point", "\xf4\x8f\xbf", false},
        {"cut C0", "\xc0", false},
        {"cut F5", "\xf5", false},
        {"words",
         "\xc3\xa4pfel \xd0\xb3\xd1\x80\xd1\x83\xd1\x88\xd0\xb0\r\n\xe6\xa2\xa8 \xf0\x9f\x8d\x90",
         true},
        {"every length in a row", "\xc3\xa4\xe6\xa2\xa8\xf0\x9f\x8d\x90\xc3\xa4", true},
        {"every length in a row, then a surrogate",
         "\xc3\xa4\xe6\xa2\xa8\xf0\x9f\x8d\x90\xed\xb0\x80", false},
    };
    // One row per version and case, named by both, so a failure shows which version met which
    // sequence.
    const QList<Version> all = versions();
    for (int version = 0; version < all.size(); ++version) {
        for (const auto &c : cases) {
            QTest::addRow("%s: %s", all[version].name, c.name) << version << c.sequence << c.valid;
        }
    }
}

void TestUtf8Check::placedAnywhere()
{
    FETCH_VERSION(check);
    QFETCH(QByteArray, sequence);
    QFETCH(bool, valid);

    // The hand-written expectation is first checked against Qt's own check, so a wrong row fails
    // here rather than blaming a version.
    QCOMPARE(QByteArrayView(sequence).isValidUtf8(), valid);
    // At every place across the first blocks of 16, 32 and 64 bytes and the first chunk, followed
    // by ASCII (by a whole chunk of it from the first chunk on) and at the end. Continuation
    // bytes lie beyond the end, where a check must not look.
    QList<qsizetype> offsets;
    // Offsets 0 to 70 carry the sequence across the first block boundaries of 16, 32 and 64 bytes.
    for (qsizetype offset = 0; offset <= 70; ++offset)
        offsets.append(offset);
    // Then the places from eight before to eight after the first chunk boundary.
    for (qsizetype offset = Detail::AsciiChunkBytes - 8; offset <= Detail::AsciiChunkBytes + 8;
         ++offset)
        offsets.append(offset);
    for (const qsizetype offset : std::as_const(offsets)) {
        const QByteArray before(offset, 'a');
        // The 'b' padding makes the text 3 * AsciiChunkBytes bytes plus the sequence, so from the
        // first chunk on a whole chunk of ASCII follows it.
        const QByteArray inside =
            before + sequence + QByteArray(3 * Detail::AsciiChunkBytes - offset, 'b');
        const QByteArray beyondEnd = before + sequence + QByteArray(4, '\x80');
        // The view drops the four continuation bytes, but they stay in memory right after it. A
        // cut-off sequence, such as the lone C2 row, would look complete to a check that read past
        // the end.
        const QByteArrayView atEnd = QByteArrayView(beyondEnd).chopped(4);
        QVERIFY2(check(inside) == valid, hex(inside));
        QVERIFY2(check(atEnd) == valid, hex(atEnd));
    }
}

void TestUtf8Check::everySequence_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("length");

    const QList<Version> all = versions();
    const char *lengths[] = {"the empty text", "one byte", "two bytes", "three bytes",
                             "four bytes"};
    for (int version = 0; version < all.size(); ++version) {
        for (int length = 0; length <= 4; ++length)
            QTest::addRow("%s: %s", all[version].name, lengths[length]) << version << length;
    }
}

void TestUtf8Check::everySequence()
{
    FETCH_VERSION(check);
    QFETCH(int, length);

    if (length == 0) {
        // Both a null view and an empty one must count as valid.
        QVERIFY(check(QByteArrayView()));
        QVERIFY(check(QByteArrayView("")));
        return;
    }
    // Alone (shorter than a block) and ending a text of 64 bytes, with continuation bytes beyond
    // the end, where a check must not look; and across the middle of a text of 64 bytes, so
    // across blocks of 16 and 32 bytes.
    char alone[8];
    char atEnd[64 + 4];
    char across[64];
    // The bytes after the sequence in alone are continuation bytes outside the view, a trap for a
    // check that reads too far.
    std::memset(alone, '\x80', sizeof alone);
    std::memset(atEnd, 'a', 64);
    std::memset(atEnd + 64, '\x80', 4);
    std::memset(across, 'a', sizeof across);
    const QByteArrayView texts[] = {QByteArrayView(alone, length), QByteArrayView(atEnd, 64),
                                    QByteArrayView(across, sizeof across)};
    // Each sequence goes at the start of alone, over the last length bytes of the 64 in atEnd, and
    // at byte 31 of across. A sequence of two or more bytes there straddles byte 32, a boundary of
    // both 16- and 32-byte blocks.
    char *const places[] = {alone, atEnd + 64 - length, across + 31};
    // Every sequence of up to three bytes; of four, the first two any, the last two of each kind.
    const uchar lastTwo[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    // 256 to the power of length sequences: 256, 65536 or 16777216. For four bytes it is 65536
    // first pairs times 10 times 10 last pairs, 6553600 in all.
    const quint64 count = length < 4 ? quint64(1) << (8 * length)
                                     : quint64(1 << 16) * std::size(lastTwo) * std::size(lastTwo);
    char sequence[4];
    for (quint64 n = 0; n < count; ++n) {
        if (length < 4) {
            // n is written big-endian over the bytes, so for length 2, n = 4660 (0x1234) gives the
            // bytes 12 then 34.
            for (int i = 0; i < length; ++i)
                sequence[i] = char(n >> (8 * (length - 1 - i)));
        } else {
            // The low 16 bits of n give the first two bytes. n >> 16 runs from 0 to 99 and picks
            // the last two: its ones digit indexes the third byte and its tens digit the fourth.
            sequence[0] = char(n >> 8);
            sequence[1] = char(n);
            sequence[2] = char(lastTwo[(n >> 16) % std::size(lastTwo)]);
            sequence[3] = char(lastTwo[(n >> 16) / std::size(lastTwo)]);
        }
        const bool valid = QByteArrayView(sequence, length).isValidUtf8();
        for (int place = 0; place < int(std::size(places)); ++place) {
            // Writing into the buffers changes what the fixed views in texts show. The filler
            // around each place stays as set, since each place receives exactly length bytes.
            std::memcpy(places[place], sequence, size_t(length));
            // QFAIL ends the test, so only the first mismatch is reported; Q_UNLIKELY marks that
            // branch as rare in this long loop.
            if (Q_UNLIKELY(check(texts[place]) != valid)) {
                QFAIL(qPrintable(
                    QStringLiteral("%1 placed %2 should be %3")
                        .arg(QString::fromLatin1(hex(QByteArrayView(sequence, length))))
                        .arg(place)
                        .arg(valid ? QStringLiteral("valid") : QStringLiteral("invalid"))));
            }
        }
    }
}

void TestUtf8Check::randomTexts_data()
{
    QTest::addColumn<int>("version");

    const QList<Version> all = versions();
    for (int version = 0; version < all.size(); ++version)
        QTest::addRow("%s", all[version].name) << version;
}

void TestUtf8Check::randomTexts()
{
    FETCH_VERSION(check);

    // A fixed seed makes every run draw the same texts, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    bool validSeen = false;
    bool invalidSeen = false;
    for (int n = 0; n < 4000; ++n) {
        // Mostly short texts; now and then one of many blocks of every size.
        const qsizetype size = n % 100 == 0 ? qsizetype(random.bounded(100000, 1000000))
                                            : qsizetype(random.bounded(n % 10 == 0 ? 5000 : 300));
        QByteArray text = randomText(random, size);
        // Ranges from -3 to 2, so four values in six leave the text unspoiled; the rest spoil it
        // once or twice.
        const int faults = random.bounded(-3, 3);
        for (int i = 0; i < faults; ++i)
            spoil(random, text);
        // A spoiled text may still be valid, so the expectation comes from Qt's check, not from
        // whether spoil ran.
        const bool valid = QByteArrayView(text).isValidUtf8();
        (valid ? validSeen : invalidSeen) = true;
        if (Q_UNLIKELY(check(text) != valid))
            QFAIL(qPrintable(QStringLiteral("text %1 should be %2: %3")
                                 .arg(n)
                                 .arg(valid ? QStringLiteral("valid") : QStringLiteral("invalid"),
                                      QString::fromLatin1(hex(text)))));
    }
    // Else the texts would not test what they are for.
    QVERIFY(validSeen && invalidSeen);
}

QTEST_APPLESS_MAIN(TestUtf8Check)
#include "tst_utf8check.moc"
