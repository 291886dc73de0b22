#include "testfiles.h"
#include "unprivilegeduser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <list>
#include <optional>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// One running instance of the program, started from the test's program folder.
class Instance
{
public:
    // Unless told not to wait, waits until the instance is ready, so that instances started one
    // after the other start in that order.
    explicit Instance(
        const QString &program, bool wait = true, const QStringList &arguments = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
        : Instance(Quenvar::UnprivilegedUser::Command{program, arguments, environment}, wait)
    {}
    explicit Instance(const Quenvar::UnprivilegedUser::Command &command, bool wait = true)
    {
        // Standard error is kept to be shown when the instance ends otherwise than expected.
        m_process.setProcessEnvironment(command.environment);
        // Started as from a desktop: a test run in the background must not pass on ignored signals.
        m_process.setChildProcessModifier([] {
            for (int signal : {SIGTERM, SIGINT, SIGHUP})
                std::signal(signal, SIG_DFL);
        });
        m_process.start(command.program, command.arguments);
        if (wait)
            started();
    }
    ~Instance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits until the instance is ready for commands.
    bool started()
    {
        if (!m_started)
            m_started = m_process.waitForStarted() && readLine() == "ready";
        return m_started;
    }

    // Types text, clicks "Run", and gives the page's path.
    QString run(const QByteArray &text)
    {
        m_process.write("run " + text + "\n");
        const QByteArray line = readLine();
        return line.startsWith("page ") ? QString::fromUtf8(line.mid(5)) : QString();
    }

    bool exit()
    {
        m_process.write("exit\n");
        const bool ended = m_process.waitForFinished(30000);
        if (ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0)
            return true;
        qWarning("the instance %s (status %d, code %d); its standard error:\n%s",
                 ended ? "ended badly" : "did not end", int(m_process.exitStatus()),
                 m_process.exitCode(), m_process.readAllStandardError().constData());
        return false;
    }

    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Sends a command that the instance answers with one line.
    QByteArray ask(const QByteArray &command)
    {
        m_process.write(command + "\n");
        return readLine();
    }

    // Sends a command after which the instance ends; gives whether it ended by itself.
    bool endBy(const QByteArray &command)
    {
        m_process.write(command + "\n");
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit;
    }

    // Sends a signal; gives whether the instance ended by itself, not killed by the signal.
    bool signal(int number)
    {
        return ::kill(pid_t(m_process.processId()), number) == 0 && m_process.waitForFinished(30000)
               && m_process.exitStatus() == QProcess::NormalExit;
    }

    qint64 pid() const { return m_process.processId(); }

private:
    QByteArray readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return {};
        }
        return m_process.readLine().trimmed();
    }

    QProcess m_process;
    bool m_started = false;
};

QString lockOf(const QString &page)
{
    return page + QStringLiteral(".lock");
}

} // namespace

class TestInstances : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void secondInstanceUsesPageOfItsOwn();
    void firstEndingKeepsSecondPage();
    void crashedInstanceFreesThePage();
    void endSignalDeletesPage_data();
    void endSignalDeletesPage();
    void sessionEndDeletesPage();
    void killedInstancesPagesRemovedByNextStart();
    void runningInstancesPagesSurviveStart();
    void simultaneousStartsKeepEachOthersPages();
    void folderOthersWriteKeepsPageInCache();
    void endsWhileViewWaitsForFifo_data();
    void endsWhileViewWaitsForFifo();
    void endsWhenTakingWindowsDownHangs_data();
    void endsWhenTakingWindowsDownHangs();
    void rootWithSandboxKeepsText_data();
    void rootWithSandboxKeepsText();

private:
    QString firstPage() const { return m_dir->filePath(QStringLiteral("temp.html")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
};

void TestInstances::init()
{
    // A copy of the program in a folder of its own: the program's folder holds its page.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = m_dir->filePath(QStringLiteral("quenvar"));
    QVERIFY(QFile::copy(qEnvironmentVariable("QUENVAR_INSTANCE_PROBE"), m_program));
}

void TestInstances::secondInstanceUsesPageOfItsOwn()
{
    Instance first(m_program);
    QVERIFY(first.started());
    QCOMPARE(first.run("alpha"), firstPage());
    QVERIFY(readBytes(firstPage()).contains("alpha.html"));

    Instance second(m_program);
    QVERIFY(second.started());
    const QString secondPage = second.run("beta");
    QVERIFY(!secondPage.isEmpty());
    QVERIFY(secondPage != firstPage());
    QCOMPARE(QFileInfo(secondPage).absolutePath(), m_dir->path());
    QVERIFY(readBytes(secondPage).contains("beta.html"));
    QVERIFY(readBytes(firstPage()).contains("alpha.html"));

    QVERIFY(second.exit());
    QVERIFY(!QFile::exists(secondPage));
    QVERIFY(readBytes(firstPage()).contains("alpha.html"));

    QVERIFY(first.exit());
    QVERIFY(!QFile::exists(firstPage()));
}

void TestInstances::firstEndingKeepsSecondPage()
{
    Instance first(m_program);
    Instance second(m_program);
    QVERIFY(first.started() && second.started());
    QCOMPARE(first.run("alpha"), firstPage());
    const QString secondPage = second.run("beta");
    QVERIFY(first.exit());
    QVERIFY(!QFile::exists(firstPage()));
    QVERIFY(readBytes(secondPage).contains("beta.html"));

    // The first page's name is free again for the next instance.
    Instance third(m_program);
    QVERIFY(third.started());
    QCOMPARE(third.run("gamma"), firstPage());
    QVERIFY(readBytes(secondPage).contains("beta.html"));
}

void TestInstances::crashedInstanceFreesThePage()
{
    Instance first(m_program);
    QVERIFY(first.started());
    QCOMPARE(first.run("alpha"), firstPage());
    first.kill();

    Instance next(m_program);
    QVERIFY(next.started());
    QCOMPARE(next.run("beta"), firstPage());
    QVERIFY(readBytes(firstPage()).contains("beta.html"));
}

void TestInstances::endSignalDeletesPage_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("second"); // the signal goes to a second instance
    QTest::addColumn<bool>("about");  // with the About window open

    QTest::newRow("SIGTERM") << int(SIGTERM) << false << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false << false;
    QTest::newRow("SIGTERM to the second instance") << int(SIGTERM) << true << false;
    QTest::newRow("SIGTERM while About is open") << int(SIGTERM) << false << true;
}

void TestInstances::endSignalDeletesPage()
{
    QFETCH(int, signal);
    QFETCH(bool, second);
    QFETCH(bool, about);

    Instance first(m_program);
    QVERIFY(first.started());
    QString firstPage = first.run("alpha");
    std::optional<Instance> other;
    if (second) {
        other.emplace(m_program);
        QVERIFY(other->started());
    }
    Instance &target = second ? *other : first;
    const QString page = second ? target.run("beta") : firstPage;
    QVERIFY(QFile::exists(page));
    QVERIFY(QFile::exists(lockOf(page)));
    if (about)
        QCOMPARE(target.ask("about"), QByteArray("about"));

    QVERIFY(target.signal(signal));
    QVERIFY(!QFile::exists(page));
    QVERIFY(!QFile::exists(lockOf(page)));
    if (second)
        QVERIFY(readBytes(firstPage).contains("alpha.html"));
}

void TestInstances::sessionEndDeletesPage()
{
    // The session's end leaves the event loop without closing the main window.
    Instance first(m_program);
    QVERIFY(first.started());
    QCOMPARE(first.run("alpha"), firstPage());
    QVERIFY(first.endBy("end"));
    QVERIFY(!QFile::exists(firstPage()));
    QVERIFY(!QFile::exists(lockOf(firstPage())));
}

void TestInstances::killedInstancesPagesRemovedByNextStart()
{
    QString secondPage;
    {
        Instance first(m_program);
        Instance second(m_program);
        QVERIFY(first.started() && second.started());
        QCOMPARE(first.run("alpha"), firstPage());
        secondPage = second.run("beta");
        QVERIFY(QFile::exists(secondPage));
        first.kill();
        second.kill();
    }
    QVERIFY(QFile::exists(firstPage()));
    QVERIFY(QFile::exists(secondPage));
    // However long ago they died.
    QVERIFY(makeHourOld(lockOf(firstPage())));

    Instance next(m_program);
    QVERIFY(next.started());
    QVERIFY(!QFile::exists(firstPage()));
    QVERIFY(!QFile::exists(secondPage));
    QVERIFY(!QFile::exists(lockOf(secondPage)));
    // The next instance holds the first page's name again.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("quenvar"), QStringLiteral("temp.html.lock")}));
    QCOMPARE(next.run("gamma"), firstPage());
}

void TestInstances::runningInstancesPagesSurviveStart()
{
    Instance first(m_program);
    Instance second(m_program);
    QVERIFY(first.started() && second.started());
    QCOMPARE(first.run("alpha"), firstPage());
    const QString secondPage = second.run("beta");
    // Locks held for a long time still belong to running instances.
    QVERIFY(makeHourOld(lockOf(firstPage())));
    QVERIFY(makeHourOld(lockOf(secondPage)));

    Instance third(m_program);
    QVERIFY(third.started());
    const QString thirdPage = third.run("gamma");
    QVERIFY(thirdPage != firstPage() && thirdPage != secondPage);
    QVERIFY(readBytes(firstPage()).contains("alpha.html"));
    QVERIFY(readBytes(secondPage).contains("beta.html"));
    QVERIFY(QFile::exists(lockOf(firstPage())));
    QVERIFY(QFile::exists(lockOf(secondPage)));
    QVERIFY(readBytes(thirdPage).contains("gamma.html"));
}

void TestInstances::simultaneousStartsKeepEachOthersPages()
{
    // A page left by a killed instance, so that every start has one to remove.
    {
        Instance killed(m_program);
        QVERIFY(killed.started());
        QCOMPARE(killed.run("dead"), firstPage());
        killed.kill();
    }
    std::list<Instance> instances;
    for (int i = 0; i < 4; ++i)
        instances.emplace_back(m_program, false);
    QSet<QString> pages;
    int i = 0;
    for (Instance &instance : instances) {
        QVERIFY(instance.started());
        const QByteArray word = "word" + QByteArray::number(i++);
        const QString page = instance.run(word);
        QVERIFY(readBytes(page).contains(word + ".html"));
        pages.insert(page);
    }
    QCOMPARE(pages.size(), 4);
    i = 0;
    for (Instance &instance : instances) {
        const QString page = instance.run("again" + QByteArray::number(i++));
        QVERIFY(pages.contains(page));
        QVERIFY(QFile::exists(lockOf(page)));
    }
}

void TestInstances::folderOthersWriteKeepsPageInCache()
{
    // A user runs the program from a folder every user may write in, as /tmp, where another user
    // puts a link at the page's name to the user's own file.
    const Quenvar::UnprivilegedUser user;
    if (!user.isAvailable())
        QSKIP(qPrintable(user.whyUnavailable()));
    QVERIFY(Quenvar::UnprivilegedUser::letIn(m_dir->path()));
    const QString shared = m_dir->filePath(QStringLiteral("shared"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("shared")));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString program = shared + QStringLiteral("/quenvar");
    QVERIFY(QFile::copy(m_program, program));
    // The user's own folder, made by the user.
    const QString home = shared + QStringLiteral("/home");
    const Quenvar::UnprivilegedUser::Run made = user.run(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("umask 077 && mkdir \"$1\" && printf precious > \"$1/precious.txt\""),
         QStringLiteral("sh"), home});
    QVERIFY2(made.exitCode == 0, made.err.constData());
    const QString victim = home + QStringLiteral("/precious.txt");

    Quenvar::UnprivilegedUser::Command command = user.command(program, {});
    command.environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    // The other user may not use this user's display (a Wayland compositor's socket is private).
    command.environment.insert(QStringLiteral("QUENVAR_TEST_PLATFORM"), QStringLiteral("offscreen"));
    Instance instance(command);
    QVERIFY(instance.started());
    QVERIFY(QFile::link(victim, shared + QStringLiteral("/temp.html")));
    const QString page = instance.run("alpha");
    QVERIFY2(page.startsWith(home + QStringLiteral("/.cache/")), qPrintable(page));
    QVERIFY(readBytes(page).contains("alpha.html"));
    QCOMPARE(readBytes(victim), QByteArray("precious"));
    QCOMPARE(folderEntries(shared), (QStringList{QStringLiteral("home"), QStringLiteral("quenvar"),
                                                 QStringLiteral("temp.html")}));

    QVERIFY(instance.exit());
    QVERIFY(!QFileInfo::exists(page));
    QCOMPARE(readBytes(victim), QByteArray("precious"));
}

void TestInstances::endsWhileViewWaitsForFifo_data()
{
    QTest::addColumn<bool>("image"); // the FIFO is an image on a page, not the page
    QTest::addColumn<int>("signal"); // 0: Exit

    QTest::newRow("link to a FIFO, Exit") << false << 0;
    QTest::newRow("link to a FIFO, SIGTERM") << false << int(SIGTERM);
    QTest::newRow("image from a FIFO, Exit") << true << 0;
}

void TestInstances::endsWhileViewWaitsForFifo()
{
    QFETCH(bool, image);
    QFETCH(int, signal);

    // Nobody ever writes to it: whoever opens it to read waits for good.
    const QString fifo = m_dir->filePath(QStringLiteral("fifolink.html"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QUrl url = QUrl::fromLocalFile(fifo);
    if (image) {
        url = QUrl::fromLocalFile(writeFile(*m_dir, QStringLiteral("picture.html"),
                                            "<p>picture</p><img src=\"fifolink.html\">"));
    }

    Instance first(m_program);
    QVERIFY(first.started());
    QCOMPARE(first.run("fifolink"), firstPage());
    const QByteArray loaded = first.ask("load " + url.toEncoded());
    QVERIFY2(loaded == "loaded" || loaded == "failed", loaded.constData());
    if (signal)
        QVERIFY(first.signal(signal));
    else
        QVERIFY(first.exit());
    QVERIFY(!QFile::exists(firstPage()));
    QVERIFY(QFileInfo(fifo).isFile() == false && QFileInfo::exists(fifo));
}

void TestInstances::endsWhenTakingWindowsDownHangs_data()
{
    QTest::addColumn<int>("signal"); // 0: Exit

    QTest::newRow("Exit") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestInstances::endsWhenTakingWindowsDownHangs()
{
    QFETCH(int, signal);

    Instance instance(m_program);
    QVERIFY(instance.started());
    const QString page = instance.run("alpha");
    QCOMPARE(instance.ask("hold end"), QByteArray("holding"));
    if (signal == 0)
        QVERIFY(instance.exit());
    else
        QVERIFY(instance.signal(signal));
    QVERIFY(!QFile::exists(page));
}

void TestInstances::rootWithSandboxKeepsText_data()
{
    QTest::addColumn<QByteArray>("engineFlags");
    QTest::addColumn<bool>("shown"); // the page is shown, no message

    QTest::newRow("sandbox on") << QByteArray("--disable-gpu") << false;
    QTest::newRow("--no-sandbox among the engine's flags")
        << QByteArray("--disable-gpu --no-sandbox") << true;
}

// As root the web view refuses to start with its sandbox on, and takes the program with it.
void TestInstances::rootWithSandboxKeepsText()
{
    QFETCH(QByteArray, engineFlags);
    QFETCH(bool, shown);
    if (::geteuid() != 0)
        QSKIP("only root is refused the sandbox");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QString::fromLatin1(engineFlags));
    Instance first(m_program, true, {QStringLiteral("--keep-sandbox")}, environment);
    QVERIFY(first.started());
    QCOMPARE(first.run("alpha"), firstPage());
    const QByteArray messages = first.ask("messages");
    if (shown) {
        QCOMPARE(messages, QByteArray("0"));
        QCOMPARE(first.ask("load " + QUrl::fromLocalFile(firstPage()).toEncoded()),
                 QByteArray("loaded"));
    } else {
        QVERIFY2(messages.startsWith("1 ") && messages.contains("QTWEBENGINE_DISABLE_SANDBOX"),
                 messages.constData());
        QCOMPARE(first.ask("load x"), QByteArray("no window"));
    }
    QCOMPARE(first.ask("text"), QByteArray("alpha"));
    QVERIFY(first.exit());
    QVERIFY(!QFile::exists(firstPage()));
}

QTEST_GUILESS_MAIN(TestInstances)
#include "tst_instances.moc"
