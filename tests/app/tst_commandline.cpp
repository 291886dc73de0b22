/*
 * Tests how the desktop program reads its command line, in two ways. The reads rows build a
 * CommandLine from a program name plus the row's arguments, then compare its action, file and
 * error, and require the help text to show "[FILE]". The answersWithoutWindows rows start the real
 * program, named by QUENVAR_GUI, with no display, and compare its exit code and what it prints.
 * Those rows pass only if help, version and mistakes are answered before the window system is
 * opened.
 */
#include "app/commandline.h"
#include "quenvarversion.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace Quenvar;

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void answersWithoutWindows_data();
    void answersWithoutWindows();
};

void TestCommandLine::reads_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file"); // relative to the current folder
    QTest::addColumn<QString>("error");

    // Actions are kept as ints so that the table can hold them; reads() converts the parsed action
    // the same way before comparing.
    const int start = int(CommandLine::Action::Run);
    const int help = int(CommandLine::Action::Help);
    const int version = int(CommandLine::Action::Version);
    const int mistake = int(CommandLine::Action::UsageError);
    QTest::newRow("nothing") << QStringList{} << start << ""
                             << "";
    QTest::newRow("a file") << QStringList{"words.txt"} << start << "words.txt"
                            << "";
    // reads() expects QDir::current().absoluteFilePath("words.txt"), so the ".." in the given path
    // must come back resolved.
    QTest::newRow("a file in a folder") << QStringList{"lists/../words.txt"} << start << "words.txt"
                                        << "";
    // "--" ends the options, so the "--help" after it is a file name and asks for no help.
    QTest::newRow("a file named like an option") << QStringList{"--", "--help"} << start << "--help"
                                                 << "";
    QTest::newRow("--help") << QStringList{"--help"} << help << ""
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << help << ""
                        << "";
    QTest::newRow("--version") << QStringList{"--version"} << version << ""
                               << "";
    QTest::newRow("-v") << QStringList{"-v"} << version << ""
                        << "";
    // A help request wins over a file named before it.
    QTest::newRow("help with a file") << QStringList{"words.txt", "--help"} << help << ""
                                      << "";
    // The toolkit's own one-dash options are words: "-reverse" holds a "v" but asks for no
    // version. They are the toolkit's, and read before it takes them.
    QTest::newRow("-reverse") << QStringList{"-reverse"} << start << ""
                              << "";
    QTest::newRow("toolkit options with values")
        << QStringList{"-platform", "xcb", "--style", "fusion", "-stylesheet=a.qss", "words.txt"}
        << start << "words.txt"
        << "";
    // The byte-order mark stays part of the name and is not stripped.
    QTest::newRow("a file name with a byte-order mark")
        << QStringList{QStringView(u"\uFEFFwords.txt").toString()} << start
        << QStringView(u"\uFEFFwords.txt").toString() << "";
    // A byte that is not text, as programArguments() keeps it.
    QTest::newRow("a file name that is not text")
        << QStringList{QStringView(u"n\xDCFF.txt").toString()} << mistake << ""
        << QStringView(u"The file name 'n\xDCFF.txt' is not valid text in the system encoding.")
               .toString();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << mistake << ""
                                    << "Unknown option 'bogus'.";
    // A second file is a mistake, not a replacement for the first.
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << mistake << ""
                               << "Only one file may be given.";
}

void TestCommandLine::reads()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(QString, error);

    // The rows list only the arguments after the program's name, so a name is put in front here.
    const CommandLine commandLine(QStringList{QStringLiteral("quenvar")} + arguments);
    QCOMPARE(int(commandLine.action()), action);
    // An empty expected file stands for a null QString, not for the current folder's own path.
    QCOMPARE(commandLine.file(),
             file.isEmpty() ? QString() : QDir::current().absoluteFilePath(file));
    QCOMPARE(commandLine.error(), error);
    // Checked on every row, whatever the action, so the help text never depends on what was
    // parsed.
    QVERIFY(commandLine.helpText().contains(u"[FILE]"));
}

void TestCommandLine::answersWithoutWindows_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // what it prints, or how its help starts
    QTest::addColumn<bool>("toErrors");  // printed to standard error, not output

    // The version answer is one whole line, compared exactly below because it ends in '\n'.
    const QString version =
        QStringLiteral("quenvar ") + QString::fromLatin1(QuenvarVersion) + QLatin1Char('\n');
    // "xcb" with no display: the program would stop if it opened the window system.
    for (const char *help : {"--help", "-h"})
        QTest::newRow(help) << QStringList{help} << "xcb" << 0 << "Usage: " << false;
    for (const char *option : {"--version", "-v"})
        QTest::newRow(option) << QStringList{option} << "xcb" << 0 << version << false;
    QTest::newRow("help after a toolkit option")
        << QStringList{"-platform", "xcb", "--help"} << "xcb" << 0 << "Usage: " << false;
    // Mistakes need no display either.
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << "xcb" << 2 << "quenvar: Unknown option 'bogus'." << true;
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << "xcb" << 2
                               << "quenvar: Only one file may be given." << true;
    // The environment says xcb while the arguments ask for offscreen; the mistake is still
    // reported with exit code 2.
    QTest::newRow("unknown option after a toolkit option")
        << QStringList{"-platform", "offscreen", "--bogus"} << "xcb" << 2
        << "quenvar: Unknown option 'bogus'." << true;
}

void TestCommandLine::answersWithoutWindows()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(bool, toErrors);

    const QString program = qEnvironmentVariable("QUENVAR_GUI");
    if (program.isEmpty())
        QSKIP("QUENVAR_GUI does not name the desktop program");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no display variables and the xcb platform, opening the window system would stop the
    // program, so the expected exit codes show that the answer comes first.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString printed = QString::fromLocal8Bit(toErrors ? process.readAllStandardError()
                                                            : process.readAllStandardOutput());
    // Standard error may carry the toolkit's notes first.
    QVERIFY2(toErrors ? printed.contains(output) : printed.startsWith(output), qPrintable(printed));
    // An expected output ending in '\n' is the whole output. Every other row, including the ones
    // that print mistakes to standard error, must also print text containing "[FILE]".
    if (output.endsWith(u'\n'))
        QCOMPARE(printed, output);
    else
        QVERIFY(printed.contains(u"[FILE]"));
}

// No GUI application object is needed in the test process; the program under test runs in its own
// process.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
