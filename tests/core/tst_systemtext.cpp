/*
 * Tests the system-text helpers. decodeSystemText turns bytes into a QString or refuses them,
 * withCrLfLineBreaks rewrites every line break as CR LF, and isSystemText checks texts of about
 * four MiB. Each check is a data-driven pair: the _data slot builds named rows, and the slot of
 * the same name fetches one row and compares. The decode rows show that a leading byte-order mark
 * is dropped and NUL bytes are kept. They also show that malformed, cut-off, overlong and
 * surrogate sequences are refused.
 */
#include "core/systemtext.h"

#include <QTest>

using namespace Quenvar;

class TestSystemText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void lineBreaks_data();
    void lineBreaks();
    void largeTextChecked_data();
    void largeTextChecked();
};

void TestSystemText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << QByteArray("a\r\nb") << true << QStringLiteral("a\r\nb");
    // An empty input is valid; QString equality treats null and empty alike, so either result
    // matches QString().
    QTest::newRow("empty") << QByteArray() << true << QString();
    QTest::newRow("Cyrillic") << QByteArray("\xd0\xb3\xd1\x80\xd1\x83\xd1\x88\xd0\xb0") << true
                              << QStringLiteral("груша");
    QTest::newRow("leading byte-order mark is dropped")
        << QByteArray("\xEF\xBB\xBFok") << true << QStringLiteral("ok");
    // The length is given on both sides, since a plain C string would stop at the NUL.
    QTest::newRow("NUL bytes are text")
        << QByteArray("a\0b", 3) << true << QStringView(u"a\0b", 3).toString();
    QTest::newRow("invalid byte") << QByteArray("a\xff"
                                                "b")
                                  << false << QString();
    QTest::newRow("sequence cut off at the end") << QByteArray("ab\xd0") << false << QString();
    QTest::newRow("overlong encoding") << QByteArray("\xc0\xaf") << false << QString();
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << false << QString();
}

void TestSystemText::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, text);

    // Preset so that a refusal can be seen to leave the output alone: on invalid input the
    // expected value is this sentinel, not an empty string.
    QString decoded = QStringLiteral("untouched");
    QCOMPARE(decodeSystemText(bytes, decoded), valid);
    QCOMPARE(decoded, valid ? text : QStringLiteral("untouched"));
}

void TestSystemText::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("CR LF stays") << "a\r\nb\r\n"
                                 << "a\r\nb\r\n";
    QTest::newRow("LF becomes CR LF") << "a\nb\n"
                                      << "a\r\nb\r\n";
    QTest::newRow("CR becomes CR LF") << "a\rb"
                                      << "a\r\nb";
    // A CR pairs only with an LF right after it. Here the LF comes first, so each byte is a break
    // of its own and each becomes a CR LF.
    QTest::newRow("LF CR is two breaks") << "a\n\rb"
                                         << "a\r\n\r\nb";
    // Traced: the leading CR becomes CR LF, the CR LF after a stays, the lone LF becomes CR LF,
    // and the trailing CR becomes CR LF.
    QTest::newRow("mixed") << "\ra\r\n\nb\r"
                           << "\r\na\r\n\r\nb\r\n";
    QTest::newRow("no breaks") << "plain"
                               << "plain";
}

void TestSystemText::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(withCrLfLineBreaks(text), expected);
}

void TestSystemText::largeTextChecked_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    // Large enough to be checked in two halves: the faults sit in either half and at the middle.
    const QByteArray line("\xd0\xb3\xd1\x80\xd1\x83\xd1\x88\xd0\xb0 pear\r\n");
    // The 17-byte line (ten bytes of two-byte characters, then " pear\r\n") repeats 246723 times,
    // giving 4194291 bytes, so middle is 2097145.
    const QByteArray text = line.repeated(4 * 1024 * 1024 / line.size());
    const qsizetype middle = text.size() / 2;
    // Returns a copy of text with replacement written over as many bytes at at, so the size never
    // changes.
    const auto withAt = [&text](qsizetype at, QByteArrayView replacement) {
        return QByteArray(text).replace(at, replacement.size(), replacement.toByteArray());
    };
    QTest::newRow("valid") << text << true;
    QTest::newRow("invalid byte in the first half") << withAt(100, "\xff") << false;
    QTest::newRow("invalid byte in the second half") << withAt(text.size() - 100, "\xff") << false;
    // A lead byte followed by an ASCII letter goes over the two bytes at the middle, so the
    // sequence breaks exactly where the halves meet.
    QTest::newRow("sequence cut off at the middle") << withAt(middle, "\xd0"
                                                                      "a")
                                                    << false;
    // The extra byte follows the last line, so the text ends inside a sequence.
    QTest::newRow("sequence cut off at the end") << text + "\xd0" << false;
    QTest::newRow("no ASCII byte after the middle")
        << text.first(middle) + QByteArray("\xd0\xb0").repeated(middle / 2) << true;
    QTest::newRow("invalid with no ASCII byte after the middle")
        << text.first(middle) + QByteArray("\xd0\xb0").repeated(middle / 2) + "\xb0" << false;
}

void TestSystemText::largeTextChecked()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);

    QCOMPARE(isSystemText(bytes), valid);
}

// QTEST_APPLESS_MAIN runs the slots without creating a QApplication.
QTEST_APPLESS_MAIN(TestSystemText)
#include "tst_systemtext.moc"
