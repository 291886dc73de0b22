/*
 * Tests how the program asks for files through a scripted file dialog in a MainWindowFixture. It
 * checks which dialog each of the Load, Change and Save commands requests, which filter pair and
 * folder the dialog opens on, and that cancelling leaves everything as it was. Each test gets a
 * fresh fixture whose folder is made the current directory and holds words.txt. The fixture's
 * fileDialog replays the queued answers and records every request. Data rows describe whole runs
 * of commands, so state carried from one dialog to the next is checked in order, and the start
 * folder is restored after each test and after all of them.
 */
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "ui/form2.h"

#include <QPlainTextEdit>

#include <memory>

using namespace Quenvar;

namespace {

enum class Command
{
    Load,
    Change,
    Save,
};

// Any name other than Change or Save gives Load.
Command commandNamed(const QString &name)
{
    if (name == u"Change")
        return Command::Change;
    if (name == u"Save")
        return Command::Save;
    return Command::Load;
}

// Each filter pairs a shown name with its patterns; the expected lists below are compared with a
// request's filters in order.
const FileFilter TextDocuments{QStringLiteral("Text documents (*.txt)"), QStringLiteral("*.txt")};
const FileFilter HtmlDocument{QStringLiteral("HTML document (*.htm;*.html)"),
                              QStringLiteral("*.htm;*.html")};
const FileFilter AllFiles{QStringLiteral("All files (*.*)"), QStringLiteral("*.*")};

} // namespace

// These make the filter list and request kind usable as test data columns.
Q_DECLARE_METATYPE(Quenvar::FileFilterList)
Q_DECLARE_METATYPE(Quenvar::FileDialogRequest::Kind)

class TestFileChooser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void carriesFilterPosition_data();
    void carriesFilterPosition();
    void describesRequest_data();
    void describesRequest();
    void startsInCurrentFolderOfEachRequest();
    void startsWhereTheLastChoiceWas_data();
    void startsWhereTheLastChoiceWas();
    void cancelTouchesNothing_data();
    void cancelTouchesNothing();

private:
    // Makes the command as the user does; Save first runs the page so that the result window
    // exists.
    void issue(Command command);
    QWidget *ownerOf(Command command) const;

    // The current directory at start, restored after each test, since init moves it into the
    // fixture's folder.
    QString m_startFolder;
    std::unique_ptr<MainWindowFixture> m_app;
    // words.txt in the fixture's folder, the answer for Load and Change.
    QString m_textFile;
};

void TestFileChooser::initTestCase()
{
    m_startFolder = QDir::currentPath();
}

void TestFileChooser::cleanupTestCase()
{
    QDir::setCurrent(m_startFolder);
}

void TestFileChooser::init()
{
    // A fresh fixture per test, so recorded requests and anything the program remembered start
    // anew.
    m_app = std::make_unique<MainWindowFixture>();
    QVERIFY(m_app->dir.isValid());
    QVERIFY(QDir::setCurrent(m_app->dir.path()));
    m_textFile = m_app->dir.filePath(QStringLiteral("words.txt"));
    // Gives Load and Change an existing file to answer with.
    QVERIFY(writeBytes(m_textFile, "loaded"));
}

void TestFileChooser::cleanup()
{
    // The current directory is moved off the fixture's folder before the fixture is destroyed.
    QDir::setCurrent(m_startFolder);
    m_app.reset();
}

void TestFileChooser::issue(Command command)
{
    switch (command) {
    case Command::Load:
        m_app->load();
        return;
    case Command::Change:
        QVERIFY(m_app->change());
        return;
    case Command::Save:
        // The Save dialog belongs to the result window, so a run with one word comes first when no
        // such window exists yet.
        if (!m_app->form->resultWindow().window())
            QVERIFY(m_app->run({QStringLiteral("word")}));
        QVERIFY(m_app->save());
        return;
    }
}

QWidget *TestFileChooser::ownerOf(Command command) const
{
    // Save's dialog hangs off the result window, Load's and Change's off the form itself.
    if (command == Command::Save)
        return m_app->form->resultWindow().window();
    return m_app->form.get();
}

void TestFileChooser::carriesFilterPosition_data()
{
    // One row is a run of the program: the commands in order, the pair each dialog shows when
    // it closes (-1: the one it opened on), and the pair each is expected to open on.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("shownOnClose");
    QTest::addColumn<QList<int>>("openedOn");

    QTest::newRow("Load ends on All files, Change opens on HTML, Load on All files")
        << QStringList{"Load", "Change", "Load"} << QList<int>{1, -1, -1} << QList<int>{0, 1, 1};
    QTest::newRow("Change ends on Text documents, Load opens on it")
        << QStringList{"Load", "Change", "Load"} << QList<int>{1, 0, -1} << QList<int>{0, 1, 0};
    QTest::newRow("first request is Change")
        << QStringList{"Change"} << QList<int>{-1} << QList<int>{0};
    QTest::newRow("first request is Save")
        << QStringList{"Save"} << QList<int>{-1} << QList<int>{0};
    QTest::newRow("third pair is beyond Load's list")
        << QStringList{"Change", "Load", "Change"} << QList<int>{2, -1, -1} << QList<int>{0, 0, 0};
    QTest::newRow("second pair is beyond Save's list, Save resets to the first")
        << QStringList{"Load", "Save", "Change"} << QList<int>{1, -1, -1} << QList<int>{0, 0, 0};
    QTest::newRow("Save's only pair carries to Load as the first")
        << QStringList{"Save", "Load", "Change"} << QList<int>{-1, 1, 2} << QList<int>{0, 0, 1};
}

void TestFileChooser::carriesFilterPosition()
{
    QFETCH(QStringList, commands);
    QFETCH(QList<int>, shownOnClose);
    QFETCH(QList<int>, openedOn);

    for (qsizetype i = 0; i < commands.size(); ++i) {
        const Command command = commandNamed(commands[i]);
        const QString answer = command == Command::Save
                                   ? m_app->dir.filePath(QStringLiteral("saved-%1.html").arg(i))
                                   : m_textFile;
        // One queued answer: the path to choose and the pair shown on close, where -1 means the
        // pair the dialog opened on.
        m_app->fileDialog.answers = {{answer, shownOnClose[i]}};
        issue(command);
        // One more request per command, so each command opened its dialog exactly once.
        QCOMPARE(m_app->fileDialog.requests.size(), i + 1);

        const FileDialogRequest &request = m_app->fileDialog.requests.last();
        // In the first row, Load opens on 0 and closes on 1, Change opens on 1 and closes there,
        // and Load opens on 1 again. In the "third pair" row, Change closes on 2, which Load's
        // two-pair list lacks, so Load opens on 0. The position carries by number and falls back
        // to the first pair when out of range.
        QVERIFY2(request.filterIndex == openedOn[i],
                 qPrintable(QStringLiteral("%1 (request %2) opened on pair %3")
                                .arg(commands[i])
                                .arg(i + 1)
                                .arg(request.filterIndex)));
    }
    // Each answer is the existing words.txt or a new save path, so no message is expected.
    QVERIFY(m_app->messages.shown.isEmpty());
}

void TestFileChooser::describesRequest_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<FileDialogRequest::Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<FileFilterList>("filters");

    QTest::newRow("Load") << "Load" << FileDialogRequest::Kind::Open << "Load"
                          << FileFilterList{TextDocuments, AllFiles};
    QTest::newRow("Change") << "Change" << FileDialogRequest::Kind::Open << "Load pattern"
                            << FileFilterList{TextDocuments, HtmlDocument, AllFiles};
    QTest::newRow("Save") << "Save" << FileDialogRequest::Kind::Save << "Save"
                          << FileFilterList{AllFiles};
}

void TestFileChooser::describesRequest()
{
    QFETCH(QString, command);
    QFETCH(FileDialogRequest::Kind, kind);
    QFETCH(QString, title);
    QFETCH(FileFilterList, filters);

    const Command which = commandNamed(command);
    // A cancelled dialog: no path, and -1 for the pair.
    m_app->fileDialog.answers = {{std::nullopt, -1}};
    issue(which);
    QCOMPARE(m_app->fileDialog.requests.size(), 1);

    const FileDialogRequest &request = m_app->fileDialog.requests.first();
    QCOMPARE(request.kind, kind);
    QCOMPARE(request.title, title);
    QCOMPARE(request.filters, filters);
    // The owner is the result window's window for Save and the form otherwise.
    QCOMPARE(request.owner, ownerOf(which));
}

void TestFileChooser::startsInCurrentFolderOfEachRequest()
{
    const QStringList names{"first", "second", "third", "fourth"};
    const QList<Command> commands{Command::Load, Command::Change, Command::Save, Command::Load};
    // Every dialog is cancelled, so nothing is chosen, and each one must open in whatever folder
    // is current at that moment.
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QString folder = m_app->dir.filePath(names[i]);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir::setCurrent(folder));
        m_app->fileDialog.answers = {{std::nullopt, -1}};
        issue(commands[i]);
        QCOMPARE(m_app->fileDialog.requests.size(), i + 1);
        QCOMPARE(m_app->fileDialog.requests.last().startFolder, QDir::currentPath());
    }
}

void TestFileChooser::startsWhereTheLastChoiceWas_data()
{
    // One row is a run of the program: each command with the folder of the file chosen in its
    // dialog ("" cancels), and the folder each dialog is expected to open in ("." is the
    // program's start folder, the current directory).
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("chosenIn");
    QTest::addColumn<QStringList>("opensIn");

    QTest::newRow("Load moves the next Load")
        << QStringList{"Load", "Load"} << QStringList{"a", ""} << QStringList{".", "a"};
    QTest::newRow("Load, Change and Save share the folder")
        << QStringList{"Load", "Change", "Save", "Load"} << QStringList{"a", "b", "c", ""}
        << QStringList{".", "a", "b", "c"};
    QTest::newRow("a cancelled dialog does not move it")
        << QStringList{"Change", "Load", "Save"} << QStringList{"a", "", ""}
        << QStringList{".", "a", "a"};
    QTest::newRow("cancelling before any choice keeps the start folder")
        << QStringList{"Load", "Change", "Load"} << QStringList{"", "b", ""}
        << QStringList{".", ".", "b"};
    QTest::newRow("a typed name of a missing file still moves it")
        << QStringList{"Load", "Load"} << QStringList{"a/missing", ""} << QStringList{".", "a"};
}

void TestFileChooser::startsWhereTheLastChoiceWas()
{
    QFETCH(QStringList, commands);
    QFETCH(QStringList, chosenIn);
    QFETCH(QStringList, opensIn);

    // The fixture's folder, made current by init; "." in the rows stands for it.
    const QString start = QDir::currentPath();
    for (const char *name : {"a", "b", "c"}) {
        QVERIFY(QDir().mkpath(m_app->dir.filePath(QLatin1StringView(name))));
        QVERIFY(writeBytes(m_app->dir.filePath(QStringLiteral("%1/words.txt").arg(name)), "w"));
    }
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const Command command = commandNamed(commands[i]);
        std::optional<QString> answer;
        // A path to a file that does not exist, as if its name were typed; its folder still counts
        // as chosen.
        if (chosenIn[i].endsWith(u"/missing"))
            answer = m_app->dir.filePath(chosenIn[i]);
        else if (!chosenIn[i].isEmpty())
            answer =
                m_app->dir.filePath(chosenIn[i]
                                    + (command == Command::Save ? QStringLiteral("/saved.html")
                                                                : QStringLiteral("/words.txt")));
        m_app->fileDialog.answers = {{answer, -1}};
        issue(command);
        QCOMPARE(m_app->fileDialog.requests.size(), i + 1);
        // In "Load, Change and Save share the folder", Load opens in the start folder and chooses
        // in a. Change then opens in a and chooses in b, Save opens in b and chooses in c, and the
        // last Load opens in c.
        const QString expected = opensIn[i] == u"." ? start : m_app->dir.filePath(opensIn[i]);
        QVERIFY2(m_app->fileDialog.requests.last().startFolder == expected,
                 qPrintable(QStringLiteral("%1 (request %2) opened in %3")
                                .arg(commands[i])
                                .arg(i + 1)
                                .arg(m_app->fileDialog.requests.last().startFolder)));
        // The program's own current directory stays where it was.
        QCOMPARE(QDir::currentPath(), start);
    }
}

void TestFileChooser::cancelTouchesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("box");

    // The box whose text must survive the cancel for each command.
    QTest::newRow("Load") << "Load"
                          << "Text1";
    QTest::newRow("Change") << "Change"
                            << "Text4";
    QTest::newRow("Save") << "Save"
                          << "Text1";
}

void TestFileChooser::cancelTouchesNothing()
{
    QFETCH(QString, command);
    QFETCH(QString, box);

    const Command which = commandNamed(command);
    QPlainTextEdit *edit = m_app->box(box);
    // Save needs a page, made by a run with the word; for Load and Change the word is put straight
    // into the box.
    if (which == Command::Save)
        QVERIFY(m_app->run({QStringLiteral("kept")}));
    else
        edit->setPlainText(QStringLiteral("kept"));
    // Snapshots of temp.html and of the folder's entries, to show afterwards that the cancel wrote
    // and removed nothing.
    const QByteArray page = readBytes(m_app->dir.filePath(QStringLiteral("temp.html")));
    const QStringList before = folderEntries(m_app->dir.path());

    m_app->fileDialog.answers = {{std::nullopt, -1}};
    issue(which);

    // The dialog was still asked once; cancelling it must leave the box, the messages, the folder
    // and temp.html as they were.
    QCOMPARE(m_app->fileDialog.requests.size(), 1);
    QCOMPARE(edit->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(m_app->messages.shown.size(), 0);
    QCOMPARE(folderEntries(m_app->dir.path()), before);
    QCOMPARE(readBytes(m_app->dir.filePath(QStringLiteral("temp.html"))), page);
}

QUENVAR_GUI_TEST_MAIN(TestFileChooser)
#include "tst_filechooser.moc"
