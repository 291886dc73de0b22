#include "dialogs/filechooser.h"
#include "files/textloading.h"
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "pageframe.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/textboxtext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

using namespace Quenvar;

namespace {

// The page of words with the start-up settings.
QByteArray pageOf(const QStringList &words)
{
    QByteArray page = PageHeader;
    for (const QString &word : words)
        page += "<a href=\"" + word.toUtf8() + ".html\">" + word.toUtf8() + "</a>\r\n<br>\r\n";
    return page + PageFooter;
}

} // namespace

// Input no user should send, through the windows' own commands: each gives a clear error or a
// correct page, and never harms a file.
class TestBadInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void load_data();
    void load();
    void manyLinesRun();
    void longLineTyped_data();
    void longLineTyped();
    void saveToUnwritableTarget();

private:
    QPlainTextEdit *text1()
    {
        return m_->form->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    }
    void run() { m_->form->findChild<QPushButton *>(QStringLiteral("Command1"))->click(); }

    std::unique_ptr<MainWindowFixture> m_;
};

void TestBadInput::init()
{
    m_ = std::make_unique<MainWindowFixture>();
}

void TestBadInput::cleanup()
{
    m_.reset();
}

void TestBadInput::load_data()
{
    QTest::addColumn<QString>("name"); // file in the test folder
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("linked"); // the words the page links after "Run"
    QTest::addColumn<QString>("message");    // text of an "Error" message, or none

    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char(i * 7 % 256));
    const QString notText = QStringLiteral("is not a text in the system encoding");
    const QStringList kept = {"before"}; // the box kept its text

    QTest::newRow("NUL characters are text")
        << "nul.txt" << QByteArray("a\0b\r\nc", 6)
        << QStringList{QStringView(u"a\0b", 3).toString(), "c"} << QString();
    QTest::newRow("invalid UTF-8") << "bad.txt" << QByteArray("ok\xc3(") << kept << notText;
    QTest::newRow("binary file") << "program.bin" << binary << kept << notText;
    // Its one word is empty, which gets no link.
    QTest::newRow("empty file") << "empty.txt" << QByteArray() << QStringList{} << QString();
    QTest::newRow("10 MB single word")
        << "word.txt" << QByteArray(10 * 1024 * 1024, 'w') << kept
        << QStringLiteral("There is no memory. Choose less big file.");
    QTest::newRow("path is a folder") << "folder" << QByteArray() << kept << QString();
    QTest::newRow("missing folder") << "missing/words.txt" << QByteArray() << kept << QString();
}

void TestBadInput::load()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, linked);
    QFETCH(QString, message);

    QVERIFY(QDir(m_->dir.path()).mkdir(QStringLiteral("folder")));
    if (!name.contains(u'/') && name != u"folder")
        m_->writeFile(name, bytes);
    text1()->setPlainText(QStringLiteral("before"));
    m_->fileDialog.answers.append({m_->dir.filePath(name)});
    m_->form->findChild<QAction *>(QStringLiteral("mnuLoad"))->trigger();

    if (message.isEmpty()) {
        QVERIFY(m_->messages.shown.isEmpty());
    } else {
        QCOMPARE(m_->messages.shown.size(), 1);
        QCOMPARE(m_->messages.shown.front().title, QStringLiteral("Error"));
        QVERIFY2(m_->messages.shown.front().text.contains(message),
                 qPrintable(m_->messages.shown.front().text));
    }
    run();
    QFile page(m_->dir.filePath(QStringLiteral("temp.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QCOMPARE(page.readAll(), pageOf(linked));
}

// A loaded text of many lines goes whole through the box into a page that the writer hands on in
// many chunks (of 64K characters): every line one entry, in order, none lost or doubled where a
// chunk ends, and the empty word after the last line break none.
void TestBadInput::manyLinesRun()
{
    QByteArray bytes;
    QStringList words;
    for (int i = 0; i < 20000; ++i) {
        words.append(QStringLiteral("w%1").arg(i));
        bytes += words.back().toUtf8() + "\n";
    }
    m_->fileDialog.answers.append({m_->writeFile(QStringLiteral("lines.txt"), bytes)});
    m_->load();
    QVERIFY(m_->messages.shown.isEmpty());
    run();
    const QByteArray expected = pageOf(words);
    QVERIFY(expected.size() > 8 * 64 * 1024);
    QFile page(m_->pagePath());
    QVERIFY(page.open(QIODevice::ReadOnly));
    // Not QCOMPARE: a failure would print the whole page.
    const QByteArray written = page.readAll();
    QVERIFY2(written == expected,
             qPrintable(QStringLiteral("%1 bytes written, %2 expected; they differ from byte %3")
                            .arg(written.size())
                            .arg(expected.size())
                            .arg(std::mismatch(written.begin(), written.end(), expected.begin(),
                                               expected.end())
                                     .first
                                 - written.begin())));
}

void TestBadInput::longLineTyped_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("before"); // pasted first
    QTest::addColumn<QString>("road");   // "paste", "drop" or "type"
    QTest::addColumn<QString>("added");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("wrapAnywhere");

    const auto chars = [](qsizetype count, char c = 'y') { return QString(count, QLatin1Char(c)); };
    for (const char *box : {"Text1", "Text4"}) {
        const auto row = [box](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", box, name) << QString::fromLatin1(box);
        };
        // Laid out at word boundaries, such a line holds the window for half a minute.
        row("900,000 characters pasted") << ""
                                         << "paste" << chars(900'000) << true << true;
        row("900,000 characters dropped") << ""
                                          << "drop" << chars(900'000) << true << true;
        row("10,000 characters pasted") << ""
                                        << "paste" << chars(10'000) << true << false;
        row("pasted into a line, which grows long")
            << chars(6'000, 'x') << "paste" << chars(6'000) << true << true;
        row("pasted after a line break")
            << chars(6'000, 'x') + u'\n' << "paste" << chars(6'000) << true << false;
        row("a long line among short ones pasted") << ""
                                                   << "paste"
                                                   << "a\n" + chars(20'000) + "\nb" << true << true;
        row("typed into a line of 10,000") << chars(10'000, 'x') << "type"
                                           << "y" << true << true;
        // Beyond what "Load" takes.
        row("a line of 1,000,001 characters pasted")
            << ""
            << "paste" << chars(1'000'001) << false << false;
        row("a line of 1,000,001 characters dropped")
            << ""
            << "drop" << chars(1'000'001) << false << false;
        row("pasted into a line, which grows too long")
            << chars(600'000, 'x') << "paste" << chars(400'001) << false << true;
        row("more text than a box holds pasted")
            << ""
            << "paste" << (chars(999, 'z') + u'\n').repeated(MaxLoadedTextBytes / 1000 + 1) << false
            << false;
    }
}

// Text typed, pasted or dropped into a box meets the limits of "Load": a long line wraps anywhere,
// a line or a text larger than a box can lay out is refused with the message "Load" gives.
void TestBadInput::longLineTyped()
{
    QFETCH(QString, box);
    QFETCH(QString, before);
    QFETCH(QString, road);
    QFETCH(QString, added);
    QFETCH(bool, taken);
    QFETCH(bool, wrapAnywhere);

    if (box == u"Text4")
        m_->usePattern();
    QPlainTextEdit *target = m_->box(box);
    target->setFocus();
    const auto paste = [target](const QString &text) {
        QApplication::clipboard()->setText(text);
        // Wayland keeps the clipboard per seat, and the headless compositor of the test run has
        // none.
        if (QApplication::clipboard()->text() != text)
            return false;
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        return true;
    };
    if (!before.isEmpty() && !paste(before))
        QSKIP("no clipboard without a seat");
    if (road == u"paste") {
        if (!paste(added))
            QSKIP("no clipboard without a seat");
    } else if (road == u"drop") {
        dropText(*target, added);
    } else {
        QTest::keyClicks(target, added);
    }
    // A message waits until the drop has ended.
    QCoreApplication::sendPostedEvents(m_->form.get(), QEvent::MetaCall);

    QCOMPARE(target->wordWrapMode() == QTextOption::WrapAnywhere, wrapAnywhere);
    const QString expected =
        QString(taken ? before + added : before).replace(u'\n', QStringLiteral("\r\n"));
    // Not QCOMPARE: a failure would print a million characters.
    QVERIFY(textBoxText(*target) == expected);
    if (taken) {
        QCOMPARE(m_->messages.shown.size(), 0);
    } else {
        QCOMPARE(m_->messages.shown.size(), 1);
        QCOMPARE(m_->messages.shown.front().title, QStringLiteral("Error"));
        QCOMPARE(m_->messages.shown.front().text,
                 QStringLiteral("There is no memory. Choose less big text."));
    }
}

void TestBadInput::saveToUnwritableTarget()
{
    text1()->setPlainText(QStringLiteral("a"));
    run();
    Form2 *form2 = m_->form->resultWindow().window();
    QVERIFY(form2);
    // A path through a file cannot be written, whoever runs the test.
    const QByteArray old = "an existing file";
    const QString file = m_->writeFile(QStringLiteral("file"), old);
    m_->fileDialog.answers.append({file + QStringLiteral("/page.html")});
    form2->findChild<QAction *>(QStringLiteral("mnuSave"))->trigger();
    QCOMPARE(m_->messages.shown.size(), 1);
    QCOMPARE(m_->messages.shown.front().title, QStringLiteral("Error"));
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
}

QUENVAR_GUI_TEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
