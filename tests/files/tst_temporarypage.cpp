#include "files/temporarypage.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <list>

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

} // namespace

class TestTemporaryPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folder_data();
    void folder();
    void secondHolderGetsPageOfItsOwn();
    void startRemovesPagesOfEndedOwners_data();
    void startRemovesPagesOfEndedOwners();
    void startKeepsPagesOfHolders();
    void lockNotTakenGivesNoPage_data();
    void lockNotTakenGivesNoPage();
};

void TestTemporaryPage::folder_data()
{
    QTest::addColumn<QString>("programFolder"); // relative to a fresh folder
    QTest::addColumn<bool>("inProgramFolder");

    QTest::newRow("writable program folder") << "program" << true;
    // Root may write anywhere, so an unwritable folder is made by its shape.
    QTest::newRow("program folder is a file") << "file" << false;
    QTest::newRow("program folder missing") << "missing" << false;
}

void TestTemporaryPage::folder()
{
    QFETCH(QString, programFolder);
    QFETCH(bool, inProgramFolder);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("program")));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("file")), {}));
    const QString program = dir.filePath(programFolder);
    const QString user = dir.filePath(QStringLiteral("user/cache"));

    const TemporaryPage page(program, user);
    const QString expectedFolder = inProgramFolder ? program : user;
    QCOMPARE(page.path(), QDir(expectedFolder).filePath(QStringLiteral("temp.html")));
    QVERIFY(QFileInfo(expectedFolder).isDir());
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
