#include "files/temporarypage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Quenvar;

class TestTemporaryPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folder_data();
    void folder();
    void secondHolderGetsPageOfItsOwn();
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
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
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

QTEST_GUILESS_MAIN(TestTemporaryPage)
#include "tst_temporarypage.moc"
