#include "dialogs/filechooser.h"
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "pageframe.h"
#include "ui/form1.h"
#include "ui/form2.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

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
    void millionWordsRun();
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

void TestBadInput::millionWordsRun()
{
    QByteArray bytes;
    bytes.reserve(8 * 1000 * 1000);
    for (int i = 0; i < 1000000; ++i)
        bytes += "w" + QByteArray::number(i) + "\n";
    m_->fileDialog.answers.append({m_->writeFile(QStringLiteral("million.txt"), bytes)});
    m_->form->findChild<QAction *>(QStringLiteral("mnuLoad"))->trigger();
    QVERIFY(m_->messages.shown.isEmpty());
    run();
    QFile page(m_->dir.filePath(QStringLiteral("temp.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray written = page.readAll();
    // One entry a line; the empty word after the last line break gets none.
    QCOMPARE(written.count("<br>"), 1000000);
    QVERIFY(
        written.endsWith("<a href=\"w999999.html\">w999999</a>\r\n<br>\r\n</body>\r\n</html>\r\n"));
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
