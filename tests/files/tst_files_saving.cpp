/*
 * Tests how the program writes the generated page: the FileExists check, the Save flow with its
 * replace question, replacing a file as another user through a probe program, saving onto a named
 * pipe, running out of disk space, and a symbolic link where the page goes. Before each test, init
 * makes a fresh MainWindowFixture, and cleanup destroys it afterwards. Each test scripts the file
 * dialog's path and the message boxes' answers before it calls save or run. It then checks which
 * messages were shown, the bytes of the target, and the entries left in the folder.
 */
#include "files/resultsaving.h"
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "pageframe.h"
#include "specialfiles.h"
#include "unprivilegeduser.h"

#include <QFileInfo>
#include <QScopeGuard>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <memory>

using namespace Quenvar;

namespace {

// The title and text the replace question must show exactly, CRLF line break included.
const QString ReplaceTitle = QStringLiteral("Quenvar");
const QString ReplaceText = QStringLiteral("Such file already exists.\r\nTo replace it?");
// Put into every file that exists before saving, so a test can tell whether that file was
// overwritten.
const QByteArray OldBytes("old contents\r\n");

// Read and execute for owner, group and others, with no write: a folder with these bits can be
// entered and listed, but nothing can be created in it.
constexpr QFile::Permissions ReadAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
// Read and write for everyone, with no execute: files get these bits so the unprivileged user may
// overwrite them, and a writable folder combines them with ReadAndEnter.
constexpr QFile::Permissions ReadAndWrite = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                            | QFile::WriteGroup | QFile::ReadOther
                                            | QFile::WriteOther;

} // namespace

class TestSaving : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void fileExists_data();
    void fileExists();
    void fileExistsAsAnotherUser_data();
    void fileExistsAsAnotherUser();
    void savesPage_data();
    void savesPage();
    void secondSaveUnderOneNameAsks();
    void replacesAsAnotherUser_data();
    void replacesAsAnotherUser();
    void savesOntoNamedPipe_data();
    void savesOntoNamedPipe();
    void fullDiskFailsLoudly_data();
    void fullDiskFailsLoudly();
    void runNeverWritesThroughLink();

private:
    QString pagePath() const { return m_app->pagePath(); }

    // init replaces this for each test, so every test starts with a new folder and with empty
    // scripted answers and records.
    std::unique_ptr<MainWindowFixture> m_app;
};

void TestSaving::init()
{
    m_app = std::make_unique<MainWindowFixture>();
    // Stops the test here if the fixture's folder could not be made.
    QVERIFY(m_app->dir.isValid());
}

void TestSaving::cleanup()
{
    m_app.reset();
}

void TestSaving::fileExists_data()
{
    // A path counts as existing only when it names a real entry. A name that goes through a file,
    // or that ends in a slash after a file, is reported missing.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");

    QTest::newRow("existing file") << "file.txt" << true;
    QTest::newRow("folder") << "folder" << true;
    QTest::newRow("missing file") << "missing.txt" << false;
    QTest::newRow("missing folder on the path") << "nofolder/x.txt" << false;
    QTest::newRow("path through a file") << "file.txt/x" << false;
    QTest::newRow("file named as a folder") << "file.txt/" << false;
    QTest::newRow("file inside a folder") << "folder/inner.txt" << true;
}

void TestSaving::fileExists()
{
    QFETCH(QString, path);
    QFETCH(bool, exists);

    // The same three entries are made for every row; the row's path is then looked up relative to
    // the fixture's folder.
    QVERIFY(writeBytes(m_app->dir.filePath(QStringLiteral("file.txt")), OldBytes));
    QVERIFY(QDir().mkpath(m_app->dir.filePath(QStringLiteral("folder"))));
    QVERIFY(writeBytes(m_app->dir.filePath(QStringLiteral("folder/inner.txt")), OldBytes));

    QCOMPARE(FileExists(m_app->dir.filePath(path)), exists);
}

void TestSaving::fileExistsAsAnotherUser_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");

    // Access denied is no proof that the name is free: Save asks before it replaces.
    QTest::newRow("file in a folder the user may not enter") << "locked/inner.txt" << true;
    // The probe cannot look inside the folder, so even a name that is not there must be reported
    // as existing.
    QTest::newRow("missing name in a folder the user may not enter")
        << "locked/missing.txt" << true;
    QTest::newRow("file the user may not read") << "unreadable.txt" << true;
    QTest::newRow("missing file") << "missing.txt" << false;
}

void TestSaving::fileExistsAsAnotherUser()
{
    QFETCH(QString, path);
    QFETCH(bool, exists);

    const UnprivilegedUser user;
    if (!user.isAvailable())
        QSKIP(qPrintable(user.whyUnavailable()));
    const QDir dir(m_app->dir.path());
    // The unprivileged user must be able to reach the test folder itself, or every row would fail
    // for the wrong reason.
    QVERIFY(UnprivilegedUser::letIn(dir.path()));
    QVERIFY(dir.mkdir(QStringLiteral("locked")));
    // The inner file is written before "locked" loses its permissions, because afterwards not even
    // this process could create it.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("locked/inner.txt")), OldBytes));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("unreadable.txt")), OldBytes));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("unreadable.txt")), {}));
    const QString locked = dir.filePath(QStringLiteral("locked"));
    // The original permissions are kept so the guard below can restore them.
    const QFile::Permissions open = QFile::permissions(locked);
    QVERIFY(QFile::setPermissions(locked, {}));
    // The guard runs even when a QVERIFY returns early, so the folder is always unlocked again and
    // can be removed.
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(locked, open); });

    // The probe program's path comes from QUENVAR_PAGE_FILE_PROBE. Its "exists" command must print
    // "true" or "false" followed by a newline and nothing on stderr.
    const UnprivilegedUser::Run result = user.run(qEnvironmentVariable("QUENVAR_PAGE_FILE_PROBE"),
                                                  {QStringLiteral("exists"), dir.filePath(path)});
    QVERIFY2(result.err.isEmpty(), result.err.constData());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, exists ? QByteArray("true\n") : QByteArray("false\n"));
}

void TestSaving::savesPage_data()
{
    QTest::addColumn<QString>("target");   // relative to the test folder
    QTest::addColumn<QString>("existing"); // "", "file", "folder", "parent file" or "page"
    QTest::addColumn<bool>("pageDeleted");
    QTest::addColumn<bool>("replace"); // the answer to the question, if asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("fails");
    // asked and fails together give the number of messages expected: for example "onto a folder,
    // Yes" expects the question and then an error, 2 in all.
    QTest::addColumn<QString>("outcome"); // "page", "old", "absent" or "folder"

    QTest::newRow("new name") << "out.html"
                              << "" << false << true << false << false << "page";
    QTest::newRow("existing file, Yes") << "out.html"
                                        << "file" << false << true << true << false << "page";
    QTest::newRow("existing file, No") << "out.html"
                                       << "file" << false << false << true << false << "old";
    QTest::newRow("missing folder") << "nofolder/out.html"
                                    << "" << false << true << false << true << "absent";
    QTest::newRow("onto a folder, Yes") << "dir"
                                        << "folder" << false << true << true << true << "folder";
    QTest::newRow("onto a folder, No") << "dir"
                                       << "folder" << false << false << true << false << "folder";
    QTest::newRow("path through a file")
        << "file.txt/out.html"
        << "parent file" << false << true << false << true << "absent";
    // The copy goes to a new file renamed over the target at the end: the page survives.
    QTest::newRow("onto the page itself, Yes")
        << "temp.html"
        << "page" << false << true << true << false << "page";
    // The page is gone before Save, so the answer Yes leads to an error, and the old file must
    // keep OldBytes.
    QTest::newRow("page deleted, existing file, Yes")
        << "out.html"
        << "file" << true << true << true << true << "old";
    QTest::newRow("page deleted, new name") << "out.html"
                                            << "" << true << true << false << true << "absent";
}

void TestSaving::savesPage()
{
    QFETCH(QString, target);
    QFETCH(QString, existing);
    QFETCH(bool, pageDeleted);
    QFETCH(bool, replace);
    QFETCH(bool, asked);
    QFETCH(bool, fails);
    QFETCH(QString, outcome);

    // Two words give a page; its bytes are captured before anything in the folder changes.
    QVERIFY(m_app->run({QStringLiteral("alpha"), QStringLiteral("beta")}));
    const QByteArray page = readBytes(pagePath());
    QVERIFY(page.contains("alpha"));

    const QString path = m_app->dir.filePath(target);
    if (existing == u"file") {
        QVERIFY(writeBytes(path, OldBytes));
    } else if (existing == u"folder") {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(writeBytes(QDir(path).filePath(QStringLiteral("inner.txt")), OldBytes));
    } else if (existing == u"parent file") {
        // Puts a file where the target's parent folder would be, so the target path runs through a
        // file.
        QVERIFY(writeBytes(QFileInfo(path).path(), OldBytes));
    }
    if (pageDeleted)
        QVERIFY(QFile::remove(pagePath()));
    // Snapshot of the folder after setup. Only a successful save under a new name adds an entry:
    // for "new name", "out.html" is appended and the list is sorted again before the comparison.
    QStringList expectedEntries = folderEntries(m_app->dir.path());
    if (outcome == u"page" && existing.isEmpty()) {
        expectedEntries << target;
        expectedEntries.sort();
    }

    // The dialog returns the target path; the scripted Yes or No is used only if the replace
    // question appears.
    m_app->fileDialog.answers = {{path, -1}};
    m_app->messages.answers = {replace};
    QVERIFY(m_app->save());
    // Save must open the file dialog exactly once.
    QCOMPARE(m_app->fileDialog.requests.size(), 1);

    const QList<ScriptedMessageBoxes::Shown> &shown = m_app->messages.shown;
    QCOMPARE(shown.size(), int(asked) + int(fails));
    if (asked) {
        QVERIFY(shown.first().question);
        QCOMPARE(shown.first().title, ReplaceTitle);
        QCOMPARE(shown.first().text, ReplaceText);
    }
    if (fails) {
        QVERIFY(!shown.last().question);
        QCOMPARE(shown.last().title, QStringLiteral("Error"));
        // The error must begin with the target path in native separators, whatever reason follows.
        const QString start =
            QStringLiteral("The page was not saved to %1").arg(QDir::toNativeSeparators(path));
        QVERIFY2(shown.last().text.startsWith(start), qPrintable(shown.last().text));
    }

    // No file of its own is left beside the target, whatever happened.
    QCOMPARE(folderEntries(m_app->dir.path()), expectedEntries);
    const QFileInfo info(path);
    if (outcome == u"page") {
        QCOMPARE(readBytes(path), page);
    } else if (outcome == u"old") {
        QCOMPARE(readBytes(path), OldBytes);
    } else if (outcome == u"absent") {
        QVERIFY(!info.exists());
        if (existing == u"parent file")
            QCOMPARE(readBytes(info.path()), OldBytes);
        else
            QVERIFY(!info.dir().exists() || info.dir() == QDir(m_app->dir.path()));
    } else {
        // Saving onto a folder must leave the folder and its one file untouched.
        QVERIFY(info.isDir());
        QCOMPARE(folderEntries(path), QStringList{"inner.txt"});
        QCOMPARE(readBytes(QDir(path).filePath(QStringLiteral("inner.txt"))), OldBytes);
    }
}

void TestSaving::secondSaveUnderOneNameAsks()
{
    const QString path = m_app->dir.filePath(QStringLiteral("twice.html"));

    QVERIFY(m_app->run({QStringLiteral("first")}));
    m_app->fileDialog.answers = {{path, -1}};
    QVERIFY(m_app->save());
    // The first save, under a free name, asks nothing.
    QCOMPARE(m_app->messages.shown.size(), 0);
    QCOMPARE(readBytes(path), readBytes(pagePath()));

    QVERIFY(m_app->run({QStringLiteral("second")}));
    const QByteArray secondPage = readBytes(pagePath());
    QVERIFY(secondPage.contains("second"));
    m_app->fileDialog.answers = {{path, -1}};
    // On the second save the name is taken, so the question must appear; Yes lets the second page
    // replace the first.
    m_app->messages.answers = {true};
    QVERIFY(m_app->save());
    QCOMPARE(m_app->messages.shown.size(), 1);
    QCOMPARE(m_app->messages.shown.first().title, ReplaceTitle);
    QCOMPARE(m_app->messages.shown.first().text, ReplaceText);
    QCOMPARE(readBytes(path), secondPage);
}

void TestSaving::replacesAsAnotherUser_data()
{
    // "copy" drives the Save path and "write" drives the page writer. Each road gets two rows in a
    // locked folder and one in a writable folder.
    QTest::addColumn<QString>("road"); // the probe's command: "copy" (Save) or "write"
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("existing");

    for (const QString &road : {QStringLiteral("copy"), QStringLiteral("write")}) {
        const QString name =
            road == u"copy" ? QStringLiteral("Save") : QStringLiteral("page writer");
        // Nothing can be made beside a file in a folder the user may not write: it is written in
        // place.
        QTest::newRow(qPrintable(name + QStringLiteral(", writable file in a locked folder")))
            << road << false << true;
        QTest::newRow(qPrintable(name + QStringLiteral(", new name in a locked folder")))
            << road << false << false;
        // Everywhere else a new file replaces the old whole: another name of the old file keeps it.
        QTest::newRow(qPrintable(name + QStringLiteral(", writable folder")))
            << road << true << true;
    }
}

void TestSaving::replacesAsAnotherUser()
{
    QFETCH(QString, road);
    QFETCH(bool, folderWritable);
    QFETCH(bool, existing);

    const UnprivilegedUser user;
    if (!user.isAvailable())
        QSKIP(qPrintable(user.whyUnavailable()));
    const QDir dir(m_app->dir.path());
    // Lets the unprivileged user reach the test folder; source.html is then made readable and
    // writable by everyone.
    QVERIFY(UnprivilegedUser::letIn(dir.path()));
    const QByteArray page("<html>the page</html>\r\n");
    const QString source = dir.filePath(QStringLiteral("source.html"));
    QVERIFY(writeBytes(source, page));
    QVERIFY(QFile::setPermissions(source, ReadAndWrite));
    QVERIFY(dir.mkdir(QStringLiteral("folder")));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    const QString target = dir.filePath(QStringLiteral("folder/target.html"));
    const QString oldName = dir.filePath(QStringLiteral("old.html"));
    if (existing) {
        QVERIFY(writeBytes(target, OldBytes));
        QVERIFY(QFile::setPermissions(target, ReadAndWrite));
#ifdef Q_OS_UNIX
        // A hard link old.html to the target. Afterwards it still holds OldBytes if the target was
        // replaced by a new file, and it holds the new bytes if the target was written in place.
        QCOMPARE(
            ::link(QFile::encodeName(target).constData(), QFile::encodeName(oldName).constData()),
            0);
#endif
    }
    const QFile::Permissions open = QFile::permissions(folder);
    // A locked folder can be entered but not written, so a new file can be made in it only by
    // overwriting an existing one in place.
    QVERIFY(
        QFile::setPermissions(folder, folderWritable ? ReadAndWrite | ReadAndEnter : ReadAndEnter));
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(folder, open); });

    // "copy" takes source and target; "write" takes the target and the single word "a".
    const QStringList arguments = road == u"copy" ? QStringList{road, source, target}
                                                  : QStringList{road, target, QStringLiteral("a")};
    const UnprivilegedUser::Run result =
        user.run(qEnvironmentVariable("QUENVAR_PAGE_FILE_PROBE"), arguments);
    // Success is expected when the file already exists or the folder is writable; only a new name
    // in a locked folder fails.
    if (existing || folderWritable) {
        QVERIFY2(result.err.isEmpty(), result.err.constData());
        QCOMPARE(result.exitCode, 0);
        // The write road puts the header and footer constants around one link line for "a".
        QCOMPARE(readBytes(target),
                 road == u"copy"
                     ? page
                     : PageHeader + "<a href=\"a.html\">a</a>\r\n<br>\r\n" + PageFooter);
        // Either way, only target.html may be left in the folder.
        QCOMPARE(folderEntries(folder), QStringList{QStringLiteral("target.html")});
        // Only when the folder is writable is the target replaced by a new file, so the hard link
        // must still hold the old bytes.
        if (existing && folderWritable)
            QCOMPARE(readBytes(oldName), OldBytes);
    } else {
        // A new name in a locked folder must fail with exit code 1 and a message, and leave the
        // folder empty.
        QCOMPARE(result.exitCode, 1);
        QVERIFY(!result.err.isEmpty());
        QCOMPARE(folderEntries(folder), QStringList());
    }
}

void TestSaving::savesOntoNamedPipe_data()
{
    QTest::addColumn<bool>("reader");

    QTest::newRow("with a reader") << true;
    // The window must not wait for a reader that may never come.
    QTest::newRow("without a reader") << false;
}

void TestSaving::savesOntoNamedPipe()
{
    QFETCH(bool, reader);

    QVERIFY(m_app->run({QStringLiteral("alpha")}));
    const QByteArray page = readBytes(pagePath());
    const QString fifo = m_app->dir.filePath(QStringLiteral("pipe"));
    QVERIFY(makeFifo(fifo));
    std::unique_ptr<FifoReader> pipeReader;
    if (reader) {
        // The reader opens the pipe before Save, so the write has someone at the other end.
        pipeReader = std::make_unique<FifoReader>(fifo);
        QVERIFY(pipeReader->isOpen());
    }

    m_app->fileDialog.answers = {{fifo, -1}};
    m_app->messages.answers = {true};
    QVERIFY(m_app->save());

    // Written in place, as a shell's redirection would, and never replaced by a file.
    const QList<ScriptedMessageBoxes::Shown> &shown = m_app->messages.shown;
    // With a reader there is only the replace question; without one, an error follows it.
    QCOMPARE(shown.size(), reader ? 1 : 2);
    QVERIFY(shown.first().question);
    // The pipe must still be a pipe afterwards and must not have been replaced by a regular file.
    QVERIFY(isFifo(fifo));
    if (reader) {
        QCOMPARE(pipeReader->readAll(), page);
    } else {
        QCOMPARE(shown.last().title, QStringLiteral("Error"));
        QVERIFY2(shown.last().text.endsWith(QStringLiteral("no program reads from this pipe")),
                 qPrintable(shown.last().text));
    }
}

void TestSaving::fullDiskFailsLoudly_data()
{
    QTest::addColumn<QString>("road"); // "Save" or "Run"
    QTest::addColumn<qint64>("free");
    // free is the number of bytes left on the small disk; words is the number of words given to
    // run, from "word0" up to "word1499" in the larger rows.
    QTest::addColumn<int>("words");

    QTest::newRow("Save, disk full") << "Save" << qint64(0) << 1;
    QTest::newRow("Save, page larger than the space left") << "Save" << qint64(8192) << 1500;
    QTest::newRow("Run, disk full") << "Run" << qint64(0) << 1;
    QTest::newRow("Run, page larger than the space left") << "Run" << qint64(8192) << 1500;
}

void TestSaving::fullDiskFailsLoudly()
{
    QFETCH(QString, road);
    QFETCH(qint64, free);
    QFETCH(int, words);

    const bool save = road == u"Save";
    QStringList lines;
    for (int i = 0; i < words; ++i)
        lines << QStringLiteral("word%1").arg(i);
    // Save copies the page from a folder with room to a full one; Run writes into a full one.
    const QDir dir(m_app->dir.path());
    // For Save only a subfolder becomes the small disk, so the page is made first on the roomy
    // test folder. For Run the whole test folder is the small disk, and the page path lies on it.
    const QString disk = save ? dir.filePath(QStringLiteral("disk")) : dir.path();
    if (save) {
        // Runs before the small disk is mounted, so the page already exists where there is room.
        QVERIFY(m_app->run(lines));
        QVERIFY(dir.mkdir(QStringLiteral("disk")));
    }
    SmallDisk small(disk, 64 * 1024);
    // Skips when a 64 KiB disk cannot be mounted here.
    if (!small.isMounted())
        QSKIP(qPrintable(small.errorString()));
    const QString target = save ? QDir(disk).filePath(QStringLiteral("y.html")) : pagePath();
    // The target holds OldBytes before the disk is filled, so a failed write must leave them
    // intact.
    QVERIFY(writeBytes(target, OldBytes));
    // Fills the disk until only free bytes remain.
    QVERIFY(small.fill(free));

    if (save) {
        m_app->fileDialog.answers = {{target, -1}};
        m_app->messages.answers = {true};
        QVERIFY(m_app->save());
    } else {
        // The return value is not checked; the test judges the outcome by the messages and files
        // below.
        m_app->run(lines);
    }

    const QList<ScriptedMessageBoxes::Shown> &shown = m_app->messages.shown;
    // Save shows the replace question and then the error; Run shows only the error.
    QCOMPARE(shown.size(), save ? 2 : 1);
    QVERIFY(!shown.last().question);
    QCOMPARE(shown.last().title, QStringLiteral("Error"));
    QVERIFY2(shown.last().text.endsWith(QStringLiteral("No space left on device")),
             qPrintable(shown.last().text));
    QCOMPARE(readBytes(target), OldBytes);
    // Only the filler and the untouched target may remain: no partly written file is left on the
    // full disk.
    QCOMPARE(folderEntries(disk),
             (QStringList{QStringLiteral(".filler"), QFileInfo(target).fileName()}));
}

void TestSaving::runNeverWritesThroughLink()
{
    const QString victim = m_app->writeFile(QStringLiteral("precious.txt"), OldBytes);
    // The page path becomes a symbolic link to precious.txt before the run writes the page.
    QVERIFY(QFile::link(victim, pagePath()));

    m_app->run({QStringLiteral("alpha")});

    const QList<ScriptedMessageBoxes::Shown> &shown = m_app->messages.shown;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Error"));
    // Run must refuse with a message that names the link, and leave precious.txt unchanged.
    QVERIFY2(shown.first().text.endsWith(QStringLiteral("symbolic link, which is not followed")),
             qPrintable(shown.first().text));
    QCOMPARE(readBytes(victim), OldBytes);
    // The link itself must stay in place, still pointing at the victim.
    QCOMPARE(QFileInfo(pagePath()).symLinkTarget(), victim);
}

QUENVAR_GUI_TEST_MAIN(TestSaving)
#include "tst_files_saving.moc"
