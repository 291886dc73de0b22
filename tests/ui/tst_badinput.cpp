#include "files/filechooser.h"
#include "guitestmain.h"
#include "scripteddialogs.h"
#include "ui/form1.h"
#include "ui/form2.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Quenvar;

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
    QString writeFile(const QString &name, const QByteArray &bytes);
    QPlainTextEdit *text1() { return m_form->findChild<QPlainTextEdit *>(QStringLiteral("Text1")); }
    void run() { m_form->findChild<QPushButton *>(QStringLiteral("Command1"))->click(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedFileDialog> m_fileDialog;
    std::unique_ptr<ScriptedMessageBoxes> m_messages;
    std::unique_ptr<FileDialogRecord> m_record;
    std::unique_ptr<FileChooser> m_chooser;
    std::unique_ptr<Form1> m_form;
};

void TestBadInput::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_fileDialog = std::make_unique<ScriptedFileDialog>();
    m_messages = std::make_unique<ScriptedMessageBoxes>();
    m_record = std::make_unique<FileDialogRecord>();
    m_chooser = std::make_unique<FileChooser>(*m_record, *m_fileDialog);
    m_form = std::make_unique<Form1>(*m_chooser, *m_messages,
                                     m_dir->filePath(QStringLiteral("temp.html")));
    m_form->show();
}

void TestBadInput::cleanup()
{
    m_form.reset();
}

QString TestBadInput::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

void TestBadInput::load_data()
{
    QTest::addColumn<QString>("name"); // file in the test folder
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("words"); // after "Run"; empty: the box kept its text
    QTest::addColumn<QString>("message");   // text of an "Error" message, or none

    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char(i * 7 % 256));
    const QString notText = QStringLiteral("is not a text in the system encoding");

    QTest::newRow("NUL characters are text")
        << "nul.txt" << QByteArray("a\0b\r\nc", 6)
        << QStringList{QStringView(u"a\0b", 3).toString(), "c"} << QString();
    QTest::newRow("invalid UTF-8")
        << "bad.txt" << QByteArray("ok\xc3(") << QStringList{} << notText;
    QTest::newRow("binary file") << "program.bin" << binary << QStringList{} << notText;
    QTest::newRow("empty file") << "empty.txt" << QByteArray() << QStringList{""} << QString();
    QTest::newRow("10 MB single word")
        << "word.txt" << QByteArray(10 * 1024 * 1024, 'w') << QStringList{}
        << QStringLiteral("There is no memory. Choose less big file.");
    QTest::newRow("path is a folder") << "folder" << QByteArray() << QStringList{} << QString();
    QTest::newRow("missing folder")
        << "missing/words.txt" << QByteArray() << QStringList{} << QString();
}

void TestBadInput::load()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, words);
    QFETCH(QString, message);

    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    if (!name.contains(u'/') && name != u"folder")
        writeFile(name, bytes);
    text1()->setPlainText(QStringLiteral("before"));
    m_fileDialog->answers.append({m_dir->filePath(name)});
    m_form->findChild<QAction *>(QStringLiteral("mnuLoad"))->trigger();

    if (message.isEmpty()) {
        QVERIFY(m_messages->shown.isEmpty());
    } else {
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->shown.front().title, QStringLiteral("Error"));
        QVERIFY2(m_messages->shown.front().text.contains(message),
                 qPrintable(m_messages->shown.front().text));
    }
    run();
    QCOMPARE(m_form->words(), words.isEmpty() ? QStringList{"before"} : words);
    QFile page(m_dir->filePath(QStringLiteral("temp.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.readAll().endsWith("</body>\r\n</html>\r\n"));
}

void TestBadInput::millionWordsRun()
{
    QByteArray bytes;
    bytes.reserve(8 * 1000 * 1000);
    for (int i = 0; i < 1000000; ++i)
        bytes += "w" + QByteArray::number(i) + "\n";
    m_fileDialog->answers.append({writeFile(QStringLiteral("million.txt"), bytes)});
    m_form->findChild<QAction *>(QStringLiteral("mnuLoad"))->trigger();
    QVERIFY(m_messages->shown.isEmpty());
    run();
    QCOMPARE(m_form->words().size(), 1000001); // the final line break closes an empty word
    QCOMPARE(m_form->words().at(999999), QStringLiteral("w999999"));
    QFile page(m_dir->filePath(QStringLiteral("temp.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray written = page.readAll();
    QCOMPARE(written.count("<br>"), 1000000);
    QVERIFY(
        written.endsWith("<a href=\"w999999.html\">w999999</a>\r\n<br>\r\n</body>\r\n</html>\r\n"));
}

void TestBadInput::saveToUnwritableTarget()
{
    text1()->setPlainText(QStringLiteral("a"));
    run();
    Form2 *form2 = m_form->resultWindow().window();
    QVERIFY(form2);
    // A path through a file cannot be written, whoever runs the test.
    const QByteArray old = "an existing file";
    const QString file = writeFile(QStringLiteral("file"), old);
    m_fileDialog->answers.append({file + QStringLiteral("/page.html")});
    form2->findChild<QAction *>(QStringLiteral("mnuSave"))->trigger();
    QCOMPARE(m_messages->shown.size(), 1);
    QCOMPARE(m_messages->shown.front().title, QStringLiteral("Error"));
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
}

QUENVAR_GUI_TEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
