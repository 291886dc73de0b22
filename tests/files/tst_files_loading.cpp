/*
 * Tests loading a text file into Text1 through load() and into Text4 through change(), in a
 * MainWindowFixture whose file dialog and message boxes are scripted. Each row prepares a source
 * (written bytes, a missing path, a folder, a named pipe or an oversized sparse file) and scripts
 * the dialog to answer with its path. After the call it checks what the box shows, the text the
 * program reads from it, any error message, and that no file descriptor was left open. init builds
 * a new fixture for each row and cleanup destroys it. The last test loads three lines and runs
 * Command1 to check the page built from them.
 */
#include "files/textloading.h"
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "ui/textbox.h"
#include "ui/textboxtext.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Quenvar;

namespace {

// Open descriptors of this process; a file left open after loading adds one.
// Descriptors of files: waiting for a big load, the event loop opens event descriptors of its own.
int openDescriptors()
{
#ifdef Q_OS_LINUX
    // On Linux each entry of /proc/self/fd is a symlink to whatever the descriptor has open.
    const QFileInfoList open =
        QDir(QStringLiteral("/proc/self/fd"))
            .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return int(std::count_if(open.cbegin(), open.cend(), [](const QFileInfo &fd) {
        // Event-loop descriptors link to anon_inode targets and are left out, so only file
        // descriptors are counted.
        return !fd.symLinkTarget().contains(QLatin1StringView("anon_inode:"));
    }));
#else
    // Elsewhere both counts are -1, so the descriptor check passes without measuring.
    return -1;
#endif
}

} // namespace

class TestLoading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void loadsIntoBox_data();
    void loadsIntoBox();
    void runTakesLinesOfLoadedText();

private:
    std::unique_ptr<MainWindowFixture> m_app;
};

void TestLoading::init()
{
    // A fresh fixture for each row keeps box text, dialog answers and shown messages from carrying
    // over.
    m_app = std::make_unique<MainWindowFixture>();
    QVERIFY(m_app->dir.isValid());
}

void TestLoading::cleanup()
{
    m_app.reset();
}

void TestLoading::loadsIntoBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("source"); // "file", "missing", "folder", "pipe" or "large"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("replaces");
    QTest::addColumn<QString>("shown");   // the box's text, line breaks as Qt keeps them
    QTest::addColumn<QString>("handed");  // what the program reads from the box
    QTest::addColumn<QString>("message"); // "%1" stands for the file's path; empty: none

    const QString notText = QStringLiteral("%1 is not a text in the system encoding.");
    const QString tooLarge = QStringLiteral("There is no memory. Choose less big file.");
    // "Load" fills Text1, "Change" fills Text4; both go the same way.
    for (const char *box : {"Text1", "Text4"}) {
        // Names rows like "Text1: CR LF" and fills the box column first.
        const auto row = [box](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", box, name) << QString::fromLatin1(box);
        };
        // Example: the bytes one CR LF two CR LF three show as one\ntwo\nthree and are read back
        // as one\r\ntwo\r\nthree. The LF row expects exactly the same.
        row("CR LF") << "file" << QByteArray("one\r\ntwo\r\nthree") << true << "one\ntwo\nthree"
                     << "one\r\ntwo\r\nthree" << QString();
        row("LF") << "file" << QByteArray("one\ntwo\nthree") << true << "one\ntwo\nthree"
                  << "one\r\ntwo\r\nthree" << QString();
        row("LF after the last line") << "file" << QByteArray("one\ntwo\n") << true << "one\ntwo\n"
                                      << "one\r\ntwo\r\n"
                                      << QString();
        row("UTF-8 Cyrillic") << "file"
                              << QByteArray("\xd0\xb3\xd1\x80\xd1\x83\xd1\x88\xd0\xb0\n"
                                            "\xd0\xbc\xd0\xb8\xd1\x80")
                              << true << QStringLiteral("груша\nмир")
                              << QStringLiteral("груша\r\nмир") << QString();
        // An empty file still replaces the box's text, which becomes empty.
        row("empty file") << "file" << QByteArray() << true << QString() << QString() << QString();
        // Characters a text document would take for its own line breaks are part of the text:
        // the box shows a stand-in for each.
        row("line and paragraph separators, frame markers")
            << "file"
            << QByteArray("a\xe2\x80\xa8"
                          "b\r\nc\xe2\x80\xa9"
                          "d\xef\xb7\x90"
                          "e\xef\xb7\x91")
            << true << QStringLiteral("a\ufffdb\nc\ufffdd\ufffde\ufffd")
            << QStringLiteral("a\u2028b\r\nc\u2029d\ufdd0e\ufdd1") << QString();
        // A big text goes into the box in pieces: none lost, doubled or cut where one ends.
        {
            QByteArray bytes;
            QString shown;
            QString handed;
            const char *const breaks[] = {"\r\n", "\n", "\r"};
            for (int i = 0; i < 30000; ++i) {
                const QString word = i == 12345 ? QString(20000, u'y')
                                     : i % 7 == 0
                                         ? QStringLiteral("a\u2028b\u2029c\ufdd0d\ufdd1%1").arg(i)
                                         : QStringLiteral("w%1").arg(i);
                bytes += word.toUtf8() + breaks[i % 3];
                shown += QString(word).replace(
                             QRegularExpression(QStringLiteral("[\u2028\u2029\ufdd0\ufdd1]")),
                             QStringLiteral("\ufffd"))
                         + u'\n';
                handed += word + QStringLiteral("\r\n");
            }
            row("big text of mixed line breaks, separators and a long line")
                << "file" << bytes << true << shown << handed << QString();
        }
        // A U+FFFD already in the file is read back as U+FFFD, while the separator between the two
        // shows as U+FFFD and is read back as itself.
        row("replacement character stays itself")
            << "file" << QByteArray("\xef\xbf\xbd\xe2\x80\xa9\xef\xbf\xbd") << true
            << QStringLiteral("\ufffd\ufffd\ufffd") << QStringLiteral("\ufffd\u2029\ufffd")
            << QString();
        // A box that keeps its text leaves "shown" and "handed" unused.
        const auto kept = [&row](const char *name, const char *source,
                                 const QByteArray &bytes = {}) -> QTestData & {
            return row(name) << QString::fromLatin1(source) << bytes << false << QString()
                             << QString();
        };
        // The only failing file source that shows a message naming the file.
        kept("invalid UTF-8", "file", "ab\xff\xfe") << notText;
        kept("missing file", "missing") << QString();
        kept("folder", "folder") << QString();
#ifdef Q_OS_UNIX
        // Opening a named pipe would wait for a writer, and the window with it.
        kept("named pipe", "pipe") << QString();
#endif
        kept("larger than a box holds", "large") << tooLarge;
    }
}

void TestLoading::loadsIntoBox()
{
    QFETCH(QString, box);
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, replaces);
    QFETCH(QString, shown);
    QFETCH(QString, handed);
    QFETCH(QString, message);

    // For "missing", nothing is created at this path.
    QString path = m_app->dir.filePath(QStringLiteral("input.txt"));
    if (source == u"file") {
        QVERIFY(writeBytes(path, bytes));
    } else if (source == u"folder") {
        // A folder with a .txt name, so the name alone does not turn it away.
        path = m_app->dir.filePath(QStringLiteral("folder.txt"));
        QVERIFY(QDir().mkpath(path));
    } else if (source == u"pipe") {
#ifdef Q_OS_UNIX
        // Created owner read-write; opening it for reading would block until a writer came.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#endif
    } else if (source == u"large") {
        // Sparse: the size alone must turn it away, before anything is read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit, so the size alone is over it.
        QVERIFY(file.resize(MaxLoadedTextBytes + 1));
    }

    QPlainTextEdit *edit = m_app->box(box);
    QVERIFY(edit);
    const QString before = QStringLiteral("kept\nbefore");
    if (box == u"Text4")
        m_app->usePattern();
    edit->setPlainText(before);

    // Counted after setup and just before the load, so only the load's own descriptors count.
    const int descriptors = openDescriptors();
    m_app->fileDialog.answers = {{path, -1}};
    if (box == u"Text1")
        m_app->load();
    else
        QVERIFY(m_app->change());
    QCOMPARE(openDescriptors(), descriptors);

    // Exactly one dialog request, whatever the outcome.
    QCOMPARE(m_app->fileDialog.requests.size(), 1);
    if (replaces) {
        QCOMPARE(edit->toPlainText(), shown);
        // textBoxText and TextBox::text must both give the CR LF form.
        QCOMPARE(textBoxText(*edit), handed);
        // What "Run" takes, kept from the load.
        QCOMPARE(qobject_cast<TextBox *>(edit)->text(), handed);
    } else {
        QCOMPARE(edit->toPlainText(), before);
    }
    if (message.isEmpty()) {
        QCOMPARE(m_app->messages.shown.size(), 0);
    } else {
        QCOMPARE(m_app->messages.shown.size(), 1);
        const ScriptedMessageBoxes::Shown &seen = m_app->messages.shown.first();
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.text,
                 message.contains(u"%1") ? message.arg(QDir::toNativeSeparators(path)) : message);
        QVERIFY(!seen.question);
    }
}

void TestLoading::runTakesLinesOfLoadedText()
{
    const QString path = m_app->dir.filePath(QStringLiteral("lines.txt"));
    QVERIFY(writeBytes(path, "alpha\nbeta gamma\ndelta"));
    m_app->fileDialog.answers = {{path, -1}};
    m_app->load();

    // Each loaded line becomes one link in order, with CR LF breaks; "beta gamma" stays a single
    // link, so Run splits the text by lines, not by words.
    QTest::mouseClick(m_app->form->findChild<QPushButton *>(QStringLiteral("Command1")),
                      Qt::LeftButton);
    QVERIFY(readBytes(m_app->pagePath())
                .contains("<body>\r\n"
                          "<a href=\"alpha.html\">alpha</a>\r\n<br>\r\n"
                          "<a href=\"beta gamma.html\">beta gamma</a>\r\n<br>\r\n"
                          "<a href=\"delta.html\">delta</a>\r\n<br>\r\n"
                          "</body>"));
    // Running also leaves a result window behind.
    QVERIFY(m_app->form->resultWindow().window());
}

QUENVAR_GUI_TEST_MAIN(TestLoading)
#include "tst_files_loading.moc"
