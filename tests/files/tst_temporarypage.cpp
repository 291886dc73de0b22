#include "files/temporarypage.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <list>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quenvar;

namespace {

// Writes at path a lock file as a process that ended while holding it leaves it. The owner's id is
// this process's id; programName, when given, says the id now belongs to another program.
bool leaveLock(const QString &path, const QByteArray &programName)
{
    QByteArray content;
    {
        QLockFile lock(path + QStringLiteral(".scratch"));
        if (!lock.tryLock(0))
            return false;
        QFile file(path + QStringLiteral(".scratch"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        content = file.readAll();
    }
    QList<QByteArray> lines = content.split('\n');
    if (lines.size() < 3)
        return false;
    if (!programName.isEmpty())
        lines[1] = programName;
    return writeBytes(path, lines.join('\n'));
}

// A user id that is not the test's: "nobody" on most systems.
constexpr uid_t OtherUser = 65534;

// What others than the owner may do: nothing, in a folder made for the page.
constexpr QFile::Permissions OthersMay = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                         | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

} // namespace

class TestTemporaryPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folder_data();
    void folder();
    void userFolder_data();
    void userFolder();
    void plantedLinksAreNotFollowed_data();
    void plantedLinksAreNotFollowed();
    void secondHolderGetsPageOfItsOwn();
    void startRemovesPagesOfEndedOwners_data();
    void startRemovesPagesOfEndedOwners();
    void startKeepsPagesOfHolders();
    void lockNotTakenGivesNoPage_data();
    void lockNotTakenGivesNoPage();
};

void TestTemporaryPage::folder_data()
{
    QTest::addColumn<QString>("programFolder"); // relative to a fresh folder, or absolute
    QTest::addColumn<int>("mode");              // given to the program folder; -1: as made
    QTest::addColumn<bool>("otherOwner");       // the program folder belongs to another user
    QTest::addColumn<bool>("inProgramFolder");

    QTest::newRow("program folder of the user's own") << "program" << 0755 << false << true;
    QTest::newRow("private program folder") << "program" << 0700 << false << true;
    QTest::newRow("program folder others can write") << "program" << 01777 << false << false;
    QTest::newRow("program folder others can write, not sticky")
        << "program" << 0777 << false << false;
    QTest::newRow("program folder its group can write") << "program" << 0775 << false << false;
    QTest::newRow("program folder of another user") << "program" << 0755 << true << false;
    QTest::newRow("program folder is a file") << "file" << -1 << false << false;
    QTest::newRow("program folder missing") << "missing" << -1 << false << false;
    // Root owns the system's folders, yet an installed program's page is the user's.
    QTest::newRow("installed program's folder") << "/usr/bin" << -1 << false << false;
}

void TestTemporaryPage::folder()
{
    QFETCH(QString, programFolder);
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    QFETCH(bool, inProgramFolder);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("program")));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("file")), {}));
    const bool ownFolder = QDir::isRelativePath(programFolder);
    const QString program = ownFolder ? dir.filePath(programFolder) : programFolder;
    if (mode >= 0)
        QCOMPARE(::chmod(QFile::encodeName(program).constData(), mode_t(mode)), 0);
    if (otherOwner) {
        if (::geteuid() != 0)
            QSKIP("Only root can give a folder to another user");
        QCOMPARE(::chown(QFile::encodeName(program).constData(), OtherUser, OtherUser), 0);
    }
    const QString user = dir.filePath(QStringLiteral("user/cache"));

    const QString expectedFolder = inProgramFolder ? program : user;
    QCOMPARE(TemporaryPage::chooseFolder(program, user), expectedFolder);
    if (!ownFolder)
        return; // nothing is made in the system's folders
    const TemporaryPage page(program, user);
    QCOMPARE(page.path(), QDir(expectedFolder).filePath(QStringLiteral("temp.html")));
    QVERIFY(page.isHeld());
    QVERIFY(page.check().ok());
    if (!inProgramFolder) {
        QCOMPARE(QFileInfo(user).permissions() & OthersMay, QFile::Permissions());
        QVERIFY(!QFile::exists(program + QStringLiteral("/temp.html.lock")));
    }
}

void TestTemporaryPage::userFolder_data()
{
    QTest::addColumn<int>("mode");        // of the user folder made first; -1: none is there
    QTest::addColumn<bool>("otherOwner"); // the user folder belongs to another user
    QTest::addColumn<bool>("usable");

    QTest::newRow("made when missing") << -1 << false << true;
    QTest::newRow("private") << 0700 << false << true;
    QTest::newRow("others may read") << 0755 << false << true;
    QTest::newRow("others can write") << 01777 << false << false;
    QTest::newRow("its group can write") << 0770 << false << false;
    QTest::newRow("of another user") << 0700 << true << false;
}

void TestTemporaryPage::userFolder()
{
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    QFETCH(bool, usable);

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("missing"));
    const QString user = dir.filePath(QStringLiteral("cache"));
    if (mode >= 0) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cache")));
        QCOMPARE(::chmod(QFile::encodeName(user).constData(), mode_t(mode)), 0);
    }
    if (otherOwner) {
        if (::geteuid() != 0)
            QSKIP("Only root can give a folder to another user");
        QCOMPARE(::chown(QFile::encodeName(user).constData(), OtherUser, OtherUser), 0);
    }
    // A page an earlier run left there.
    if (mode >= 0)
        QVERIFY(writeBytes(QDir(user).filePath(QStringLiteral("temp.html")), "left"));

    TemporaryPage page(program, user);
    QCOMPARE(page.path(), QDir(user).filePath(QStringLiteral("temp.html")));
    QCOMPARE(page.isHeld(), usable);
    const WriteResult check = page.check();
    QCOMPARE(check.ok(), usable);
    if (mode < 0)
        QCOMPARE(QFileInfo(user).permissions() & OthersMay, QFile::Permissions());
    if (!usable) {
        // Nothing made or removed in a folder that is not the user's alone.
        QVERIFY(check.error.contains(QDir::toNativeSeparators(user)));
        QCOMPARE(QDir(user).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("temp.html")});
        page.remove();
        QCOMPARE(readBytes(page.path()), QByteArray("left"));
    }
}

void TestTemporaryPage::plantedLinksAreNotFollowed_data()
{
    QTest::addColumn<QStringList>("links"); // names in the page's folder linking to "victim"

    QTest::newRow("page") << QStringList{"temp.html"};
    QTest::newRow("lock") << QStringList{"temp.html.lock"};
    QTest::newRow("page and lock") << QStringList{"temp.html", "temp.html.lock"};
    QTest::newRow("numbered page and lock") << QStringList{"temp-7.html", "temp-7.html.lock"};
    QTest::newRow("both locks") << QStringList{"temp.html.lock", "temp-PID.html.lock"};
}

void TestTemporaryPage::plantedLinksAreNotFollowed()
{
    QFETCH(QStringList, links);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("page")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString folder = dir.filePath(QStringLiteral("page"));
    const QString victim = dir.filePath(QStringLiteral("elsewhere/victim"));
    const QString missing = dir.filePath(QStringLiteral("elsewhere/missing"));
    // The victim reads as a lock of an ended owner, which a start would clear away.
    QVERIFY(leaveLock(victim, "ended"));
    const QByteArray victimBytes = readBytes(victim);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const QString &link : links) {
        const QString name = QString(link).replace(QStringLiteral("PID"), pid);
        // One link of each pair to a file that is not there, which must not be made.
        const QString target = name.endsWith(QStringLiteral(".lock")) ? victim : missing;
        QVERIFY(QFile::link(target, QDir(folder).filePath(name)));
    }
    {
        TemporaryPage page(folder, folder);
        page.remove();
    }
    QCOMPARE(readBytes(victim), victimBytes);
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(folderEntries(dir.filePath(QStringLiteral("elsewhere"))),
             QStringList{QStringLiteral("victim")});
}

void TestTemporaryPage::secondHolderGetsPageOfItsOwn()
{
    // Within one process the lock file is held by the first holder, as by another instance.
    QTemporaryDir dir;
    const TemporaryPage first(dir.path(), dir.path());
    const TemporaryPage second(dir.path(), dir.path());
    QCOMPARE(first.path(), dir.filePath(QStringLiteral("temp.html")));
    QVERIFY(second.path() != first.path());
    QCOMPARE(QFileInfo(second.path()).absolutePath(), QFileInfo(first.path()).absolutePath());
}

void TestTemporaryPage::startRemovesPagesOfEndedOwners_data()
{
    // File names; "PID" stands for this process's id. A lock is left as an ended owner leaves it.
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QStringList>("locks");
    QTest::addColumn<QStringList>("staying"); // files that are not pages
    QTest::addColumn<QByteArray>("owner");    // the owner's program; empty: this program

    const QString own = QStringLiteral("temp-%1.html").arg(QCoreApplication::applicationPid());
    QTest::newRow("first page and lock")
        << QStringList{"temp.html"} << QStringList{"temp.html.lock"} << QStringList{}
        << QByteArray("ended");
    QTest::newRow("second page and lock")
        << QStringList{"temp-7.html"} << QStringList{"temp-7.html.lock"} << QStringList{}
        << QByteArray("ended");
    QTest::newRow("first page without a lock")
        << QStringList{"temp.html"} << QStringList{} << QStringList{} << QByteArray();
    // The program locks every numbered page it writes: one without a lock is the user's.
    QTest::newRow("numbered page without a lock")
        << QStringList{} << QStringList{} << QStringList{"temp-7.html"} << QByteArray();
    QTest::newRow("lock without a page")
        << QStringList{} << QStringList{"temp-7.html.lock"} << QStringList{} << QByteArray("ended");
    QTest::newRow("owner's id given again to this process")
        << QStringList{own, "temp.html"} << QStringList{own + ".lock", "temp.html.lock"}
        << QStringList{} << QByteArray();
    QTest::newRow("files that are not pages stay")
        << QStringList{"temp.html"} << QStringList{}
        << QStringList{"temp.htm", "temp-x.html", "temp-7.html.txt", "other.html", "temp.txt"}
        << QByteArray();
}

void TestTemporaryPage::startRemovesPagesOfEndedOwners()
{
    QFETCH(QStringList, pages);
    QFETCH(QStringList, locks);
    QFETCH(QStringList, staying);
    QFETCH(QByteArray, owner);

    QTemporaryDir dir;
    for (const QString &page : pages + staying)
        QVERIFY(writeBytes(dir.filePath(page), "page"));
    for (const QString &lock : locks) {
        QVERIFY(leaveLock(dir.filePath(lock), owner));
        QVERIFY(makeHourOld(dir.filePath(lock)));
    }

    const TemporaryPage page(dir.path(), dir.path());
    QCOMPARE(page.path(), dir.filePath(QStringLiteral("temp.html")));
    QStringList expected = staying + QStringList{QStringLiteral("temp.html.lock")};
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

void TestTemporaryPage::startKeepsPagesOfHolders()
{
    QTemporaryDir dir;
    const TemporaryPage first(dir.path(), dir.path());
    const TemporaryPage second(dir.path(), dir.path());
    for (const QString &path : {first.path(), second.path()}) {
        QVERIFY(writeBytes(path, "page"));
        // Held for an hour: still held.
        QVERIFY(makeHourOld(path + QStringLiteral(".lock")));
    }

    const TemporaryPage third(dir.path(), dir.path());
    for (const QString &path : {first.path(), second.path()}) {
        QVERIFY(QFile::exists(path));
        QVERIFY(QFile::exists(path + QStringLiteral(".lock")));
    }
}

void TestTemporaryPage::lockNotTakenGivesNoPage_data()
{
    QTest::addColumn<int>("holders");       // instances holding pages in the folder first
    QTest::addColumn<QStringList>("taken"); // lock names taken by folders; "PID": this process's id

    QTest::newRow("third holder") << 2 << QStringList{};
    QTest::newRow("second lock name taken") << 1 << QStringList{"temp-PID.html.lock"};
    QTest::newRow("both lock names taken")
        << 0 << QStringList{"temp.html.lock", "temp-PID.html.lock"};
}

void TestTemporaryPage::lockNotTakenGivesNoPage()
{
    QFETCH(int, holders);
    QFETCH(QStringList, taken);

    QTemporaryDir dir;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const QString &name : taken)
        QVERIFY(QDir(dir.path()).mkdir(QString(name).replace(QStringLiteral("PID"), pid)));
    std::list<TemporaryPage> held;
    for (int i = 0; i < holders; ++i) {
        held.emplace_back(dir.path(), dir.path());
        QVERIFY(held.back().isHeld());
        QVERIFY(writeBytes(held.back().path(), "held page"));
    }
    // A file of the user's where the page would go.
    const QString numbered = dir.filePath(QStringLiteral("temp-%1.html").arg(pid));
    if (!QFile::exists(numbered))
        QVERIFY(writeBytes(numbered, "the user's"));

    TemporaryPage page(dir.path(), dir.path());
    QVERIFY(!page.isHeld());
    const WriteResult check = page.check();
    QVERIFY(!check.ok());
    QVERIFY(!check.error.isEmpty());
    page.remove();
    QVERIFY(QFile::exists(numbered));
    for (const TemporaryPage &other : held)
        QCOMPARE(readBytes(other.path()), QByteArray("held page"));
}

QTEST_GUILESS_MAIN(TestTemporaryPage)
#include "tst_temporarypage.moc"
