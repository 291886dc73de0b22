/*
 * Runs the quenvar-cli program as a child process and checks its standard output, standard error,
 * exit code and the files it leaves behind. initTestCase() must run first, because it reads the
 * program's path from the QUENVAR_CLI environment variable. init() then gives every test a fresh
 * temporary folder, which run() uses as the working directory so that relative names land there.
 * run() starts the program through QProcess, writes the input, closes standard input, waits and
 * collects a CliRun. runWithBytes() passes arguments through /bin/sh so that they can hold bytes
 * that are not text, while other tests set resource limits, pipes and signals in the child, or run
 * it as another user, and skip where the system cannot offer that.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "pageframe.h"
#include "quenvarversion.h"
#include "specialfiles.h"
#include "testfiles.h"
#include "unprivilegeduser.h"

#include <QScopeGuard>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of one run: exitCode stays -1 when the program failed to start or did not exit normally,
// so a crash never compares equal to a real exit code.
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot named X_data supplies the rows that X
// fetches with QFETCH.
class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other test.
    void initTestCase();
    // Runs before each test function and each of its data rows.
    void init();
    void page_data();
    void page();
    void readsFileAndPatternFile();
    void outputFile();
    void failedRunKeepsOutputFile();
    void replacedFileKeepsOwner();
    void outputInLockedFolder_data();
    void outputInLockedFolder();
    void outputOntoSpecialFile_data();
    void outputOntoSpecialFile();
    void outputIsStandardOutputsFile_data();
    void outputIsStandardOutputsFile();
    void outputOnFullDisk_data();
    void outputOnFullDisk();
    void outputIsInput_data();
    void outputIsInput();
    void failedWriteGivesSystemReason_data();
    void failedWriteGivesSystemReason();
    void pipeIsEnlarged();
    void errors_data();
    void errors();
    void helpAndVersion();
    void argumentsAsGiven_data();
    void argumentsAsGiven();
    void largeInput_data();
    void largeInput();
    void outOfMemory_data();
    void outOfMemory();
    void inputShortenedWhileRead();
    void killedWhileWritingLeavesNothing();

private:
    // Runs the program in the test folder; standardOutput, when given, is the file its standard
    // output goes to instead of being read.
    // command, when given, is run instead of the program with arguments.
    CliRun run(const QStringList &arguments, const QByteArray &input = QByteArray(),
               const QString &standardOutput = QString(), const QStringList &command = {});
    // Runs the program with arguments of any bytes, which a QStringList cannot carry.
    CliRun runWithBytes(const QByteArrayList &arguments);

    // Path of the program under test, filled in by initTestCase().
    QString m_cli;
    // Owned here and replaced in init(); destroying a QTemporaryDir removes its folder with
    // everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCli::initTestCase()
{
    // An unset variable yields an empty string, which QFile::exists rejects, and a failure in
    // initTestCase stops Qt Test from running any other test.
    m_cli = qEnvironmentVariable("QUENVAR_CLI");
    QVERIFY2(QFile::exists(m_cli), "QUENVAR_CLI must name the quenvar-cli program");
}

void TestCli::init()
{
    // Replacing the pointer destroys the previous folder, so no test sees files left by the one
    // before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Starts either the program with arguments or the given command, feeds it input, then waits for it
// and gathers exit code, standard output and standard error.
CliRun TestCli::run(const QStringList &arguments, const QByteArray &input,
                    const QString &standardOutput, const QStringList &command)
{
    QProcess process;
    // Relative names such as "page.html" or "tst_file" in the tests resolve inside the test
    // folder.
    process.setWorkingDirectory(m_dir->path());
    // Append mode keeps what the file already holds, which outputIsStandardOutputsFile relies on
    // when it checks that the "earlier\n" line survives.
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput, QIODevice::Append);
    // The first element of command is the program and the rest are its arguments.
    if (command.isEmpty())
        process.start(m_cli, arguments);
    else
        process.start(command.front(), command.mid(1));
    // A program that cannot start gives a default CliRun, whose exitCode is -1 and whose outputs
    // are empty.
    if (!process.waitForStarted())
        return {};
    // Closing the write channel gives the program end of input; without it a program reading
    // standard input would wait until the timeout.
    process.write(input);
    process.closeWriteChannel();
    // Waits at most 60 seconds.
    process.waitForFinished(60000);
    CliRun result;
    // A crash or a kill maps to -1, so a process that exited normally with code 0 is told apart
    // from one that died.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // When standard output went to a file, nothing arrives on the pipe and out stays empty.
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Builds a shell script that rebuilds each argument byte by byte, then runs the program through it
// with $0 set to the program's path.
CliRun TestCli::runWithBytes(const QByteArrayList &arguments)
{
    // The shell makes each argument from octal escapes.
    QByteArray script = "exec \"$0\"";
    // Each argument becomes one double-quoted command substitution, so it reaches the program as a
    // single word even when it holds spaces.
    for (const QByteArray &argument : arguments) {
        // For example the argument "a\xFF" becomes "$(printf '\141\377')", since 'a' is 97 or
        // octal 141 and 0xFF is 255 or octal 377.
        script += " \"$(printf '";
        for (const char byte : argument)
            script += '\\' + QByteArray::number(uchar(byte), 8).rightJustified(3, '0');
        script += "')\"";
    }
    // The script holds only ASCII once every byte is escaped, so the Latin-1 conversion loses
    // nothing, and the last element becomes $0, which "exec" then runs.
    return run({}, {}, {}, {"/bin/sh", "-c", QString::fromLatin1(script), m_cli});
}

// Each row gives the arguments, the bytes on standard input and the entries expected between the
// page header and footer.
void TestCli::page_data()
{
    // Declares the columns in the order the rows stream their values.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("entries");

    // Every word yields an anchor line and a "<br>" line, each ending in CR LF whatever line
    // breaks the input used, and the word's case is kept in both link and text.
    const QByteArray applePlum = "<a href=\"fruit/Apple.html\">Apple</a>\r\n<br>\r\n"
                                 "<a href=\"fruit/plum.html\">plum</a>\r\n<br>\r\n";
    // The input has no final line break, yet still gives two entries.
    QTest::newRow("CR LF lines") << QStringList{"--path", "fruit/"} << QByteArray("Apple\r\nplum")
                                 << applePlum;
    // The final LF produces no empty third word, since --keep-empty is not given here.
    QTest::newRow("LF lines are lines too")
        << QStringList{"--path", "fruit/"} << QByteArray("Apple\nplum\n") << applePlum;
    // The trailing "-" names standard input as the input file, so the row still reads the piped
    // bytes.
    QTest::newRow("lone CR lines")
        << QStringList{"--path", "fruit/", "-"} << QByteArray("Apple\rplum") << applePlum;
    // With the space divider, "a b" splits into two words.
    QTest::newRow("space divider")
        << QStringList{"--divider", "space"} << QByteArray("a b")
        << QByteArray("<a href=\"a.html\">a</a>\r\n<br>\r\n<a href=\"b.html\">b</a>\r\n<br>\r\n");
    // A multi-character divider text ";;" splits "x;;y" into x and y.
    QTest::newRow("custom divider")
        << QStringList{"--divider", "other", "--divider-text", ";;"} << QByteArray("x;;y")
        << QByteArray("<a href=\"x.html\">x</a>\r\n<br>\r\n<a href=\"y.html\">y</a>\r\n<br>\r\n");
    // The divider's line breaks are read as the input's are: each of LF, CR LF and CR is one.
    for (const char *lineBreak : {"\n", "\r\n", "\r"}) {
        // Row names spell out the break, for example "\r\n" becomes "CR\n" and then "CRLF".
        const QByteArray name = QByteArray(lineBreak).replace('\r', "CR").replace('\n', "LF");
        // The input mixes all three breaks, so every variant must yield the same four words a, b,
        // c and d.
        QTest::newRow(("line-break divider " + name).constData())
            << QStringList{"--divider", "other", "--divider-text", lineBreak}
            << QByteArray("a\nb\r\nc\rd")
            << QByteArray(
                   "<a href=\"a.html\">a</a>\r\n<br>\r\n<a href=\"b.html\">b</a>\r\n<br>\r\n"
                   "<a href=\"c.html\">c</a>\r\n<br>\r\n<a href=\"d.html\">d</a>\r\n<br>\r\n");
    }
    // Without "--divider other" the divider text has no effect, so "axb" stays a single word.
    QTest::newRow("custom divider text ignored for enter")
        << QStringList{"--divider-text", "x"} << QByteArray("axb")
        << QByteArray("<a href=\"axb.html\">axb</a>\r\n<br>\r\n");
    // The link is lowered whole, giving "ab.htm", while the shown word is raised to "AB", and the
    // target appears as an attribute.
    QTest::newRow("type, target and cases")
        << QStringList{"--type",      "Htm",   "--target",    "_top",
                       "--link-case", "lower", "--word-case", "upper"}
        << QByteArray("Ab") << QByteArray("<a href=\"ab.htm\" target=\"_top\">AB</a>\r\n<br>\r\n");
    // The "?" survives in link and text, and the empty word after the final CR LF gives an entry
    // whose link is just ".html".
    QTest::newRow("keep characters and empty words")
        << QStringList{"--keep-chars", "--keep-empty"} << QByteArray("a?\r\n")
        << QByteArray("<a href=\"a?.html\">a?</a>\r\n<br>\r\n<a href=\".html\"></a>\r\n<br>\r\n");
    // "*href*" in the pattern is replaced by the anchor, and each word yields one copy of the
    // pattern with a CR LF after it and no "<br>" line.
    QTest::newRow("pattern") << QStringList{"--pattern", "<li>*href*</li>"} << QByteArray("a")
                             << QByteArray("<li><a href=\"a.html\">a</a></li>\r\n");
    // A pattern typed in a text box holds CR LF line breaks: a pattern option gives the same.
    QTest::newRow("pattern with LF and CR line breaks")
        << QStringList{"--pattern", "<li>\n*href*\r</li>"} << QByteArray("a")
        << QByteArray("<li>\r\n<a href=\"a.html\">a</a>\r\n</li>\r\n");
    // Explicit sizes keep the embedded NUL: 3 bytes for the input and 34 for the entry, counted as
    // 9 for the opening quote part, 3 for the word, 7 for the link end, 3 again, 4 for "</a>", 2,
    // 4 for "<br>" and 2.
    QTest::newRow("NUL characters are text")
        << QStringList{} << QByteArray("a\0b", 3)
        << QByteArray("<a href=\"a\0b.html\">a\0b</a>\r\n<br>\r\n", 34);
    // No words gives only the header and the footer.
    QTest::newRow("empty input gives the frame") << QStringList{} << QByteArray() << QByteArray();
    // An output name of "-" sends the page to standard output, just as giving no output does.
    QTest::newRow("output - is standard output")
        << QStringList{"-o", "-"} << QByteArray("a")
        << QByteArray("<a href=\"a.html\">a</a>\r\n<br>\r\n");
    // Text given on the command line is taken as it stands, a leading byte-order mark too.
    QTest::newRow("path that starts with a byte-order mark")
        << QStringList{"--path", QStringView(u"\uFEFFP").toString()} << QByteArray("a")
        << QByteArray("<a href=\"\xEF\xBB\xBFPa.html\">a</a>\r\n<br>\r\n");
}

// Runs one page row and expects clean standard error, exit code 0 and exactly the framed entries
// on standard output.
void TestCli::page()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, entries);

    const CliRun result = run(arguments, input);
    // Standard error is compared first, so a failing row shows the program's message.
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    // A UTF-8 byte-order mark is expected only when some entry byte is 0x80 or above; the
    // byte-order-mark path row has one, while the NUL row, all below 0x80, does not.
    const bool ascii =
        std::all_of(entries.begin(), entries.end(), [](char c) { return uchar(c) < 0x80; });
    QCOMPARE(result.out, (ascii ? QByteArray() : QByteArray("\xEF\xBB\xBF")) + PageHeader + entries
                             + PageFooter);
}

// The input file starts with a byte-order mark that does not become part of the first word, and
// the pattern file's LF turns into CR LF in the page.
void TestCli::readsFileAndPatternFile()
{
    const QString text = writeFile(*m_dir, "words.txt",
                                   "\xEF\xBB\xBF"
                                   "груша\n");
    const QString pattern = writeFile(*m_dir, "pattern.html", "<p>\n*href*</p>");
    // Pattern file and input file are both named on the command line, so nothing comes from
    // standard input.
    const CliRun result = run({"--pattern-file", pattern, text});
    QCOMPARE(result.exitCode, 0);
    // The page starts with a byte-order mark because the word is not ASCII.
    QCOMPARE(result.out, "\xEF\xBB\xBF" + PageHeader
                             + "<p>\r\n<a href=\"груша.html\">груша</a></p>\r\n" + PageFooter);
}

// A longer existing file must be replaced whole, so a leftover tail of the old text would make the
// comparison fail, and with -o nothing goes to standard output.
void TestCli::outputFile()
{
    const QString output = m_dir->filePath("page.html");
    writeFile(*m_dir, "page.html", "an older, longer page that must be replaced whole");
    const CliRun result = run({"-o", output}, "a");
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(readBytes(output), PageHeader + "<a href=\"a.html\">a</a>\r\n<br>\r\n" + PageFooter);
}

// Root writing somebody's page must leave it theirs: a file taken over by root is one its owner
// can no longer replace.
void TestCli::replacedFileKeepsOwner()
{
    // Changing a file's owner needs root, so the test skips for anyone else.
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    const QString output = writeFile(*m_dir, "page.html", "old page");
    // An owner and group other than root's, so the check below tells whether the run kept them.
    constexpr uid_t Owner = 65534;
    constexpr gid_t Group = 65533;
    QCOMPARE(::chown(qPrintable(output), Owner, Group), 0);
    // Runs as root; the page must replace the old text while owner and group stay as set above.
    const CliRun result = run({"-o", output}, "a");
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(readBytes(output), PageHeader + "<a href=\"a.html\">a</a>\r\n<br>\r\n" + PageFooter);
    struct stat status;
    QCOMPARE(::stat(qPrintable(output), &status), 0);
    QCOMPARE(status.st_uid, Owner);
    QCOMPARE(status.st_gid, Group);
}

// An input byte 0xFF is not valid text, so the run fails with exit code 1 before touching the
// output.
void TestCli::failedRunKeepsOutputFile()
{
    const QByteArray old = "keep me";
    const QString output = writeFile(*m_dir, "page.html", old);
    const CliRun result = run({"--output", output}, "bad \xff byte");
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(readBytes(output), old);
    // The folder must still hold only the old page, with no extra regular file left by the failed
    // run.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"page.html"});
}

// Rows say whether the page already exists inside the folder that the other user cannot write to.
void TestCli::outputInLockedFolder_data()
{
    QTest::addColumn<bool>("existing");

    // No file can be made beside it, but the file itself may be written.
    QTest::newRow("writable file is replaced") << true;
    // With no file to write in place, the program must fail and create nothing.
    QTest::newRow("new file cannot be made") << false;
}

// Runs the program as an unprivileged user against a folder that user can read and enter but not
// change.
void TestCli::outputInLockedFolder()
{
    QFETCH(bool, existing);

    // Tests that need this user are skipped when the system cannot provide one.
    const Quenvar::UnprivilegedUser user;
    if (!user.isAvailable())
        QSKIP(qPrintable(user.whyUnavailable()));
    const QDir dir(m_dir->path());
    // letIn is asked for the test folder before the run, and the test stops if it fails.
    QVERIFY(Quenvar::UnprivilegedUser::letIn(dir.path()));
    const QString input = writeFile(*m_dir, "words.txt", "a");
    // Others get read permission so that the other user can read the input.
    QVERIFY(QFile::setPermissions(input, QFile::permissions(input) | QFile::ReadOther));
    QVERIFY(dir.mkdir("locked"));
    const QString locked = dir.filePath("locked");
    const QString output = dir.filePath("locked/page.html");
    if (existing) {
        writeFile(*m_dir, "locked/page.html", "old page");
        // Everyone may read and write the existing page, so the other user can replace its
        // contents even though it cannot create a file beside it.
        QVERIFY(QFile::setPermissions(output, QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ReadGroup | QFile::WriteGroup
                                                  | QFile::ReadOther | QFile::WriteOther));
    }
    // The folder's permissions are saved so the guard below restores them, which lets the
    // temporary folder be removed even when a check returns early.
    const QFile::Permissions open = QFile::permissions(locked);
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther
                                              | QFile::ExeOther));
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(locked, open); });

    const Quenvar::UnprivilegedUser::Run result = user.run(m_cli, {"-o", output, input});
    // The existing file must be rewritten in place, with the folder still holding only that file.
    if (existing) {
        QVERIFY2(result.err.isEmpty(), result.err.constData());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(readBytes(output),
                 PageHeader + "<a href=\"a.html\">a</a>\r\n<br>\r\n" + PageFooter);
        QCOMPARE(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"page.html"});
    } else {
        // The failure must be one line naming the output, and the folder must stay empty.
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(
            result.err.startsWith("quenvar-cli: cannot write '" + output.toLocal8Bit() + "': "),
            result.err.constData());
        QCOMPARE(result.err.count('\n'), 1);
        QVERIFY(QDir(locked).isEmpty());
    }
}

namespace {

// The whole page for the single word "a", shared by the special-file tests.
const QByteArray OnePage = PageHeader + "<a href=\"a.html\">a</a>\r\n<br>\r\n" + PageFooter;

// Words enough for a page of about 20 KB.
QByteArray manyWords()
{
    // 600 lines from "word0" to "word599", each ending in LF.
    QByteArray words;
    for (int i = 0; i < 600; ++i)
        words += "word" + QByteArray::number(i) + "\n";
    return words;
}

// Checked after each run in outputOntoSpecialFile, so a program that replaced a device path with a
// regular file would be caught.
bool systemDevicesIntact()
{
    return isCharDevice(QStringLiteral("/dev/null")) && isCharDevice(QStringLiteral("/dev/full"));
}

} // namespace

// Rows give the kind of output, the expected exit code and the tail of the expected error after
// the quoted name.
void TestCli::outputOntoSpecialFile_data()
{
    QTest::addColumn<QString>("kind"); // "fifo", "null", "full" or "stdout"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    // What is not a regular file is written in place, as a shell's redirection would, and stays.
    QTest::newRow("named pipe with a reader") << "fifo" << 0 << QByteArray();
    QTest::newRow("null device") << "null" << 0 << QByteArray();
    // Writing to the full device fails, and the message ends with the system's reason.
    QTest::newRow("full device") << "full" << 1 << QByteArray("': No space left on device\n");
    QTest::newRow("standard output by name") << "stdout" << 0 << QByteArray();
}

// Points -o at a FIFO, a device node or /dev/stdout and checks that the page goes through the
// existing file, which stays what it was.
void TestCli::outputOntoSpecialFile()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);

    const QString path = m_dir->filePath("special");
    // The reader opens the FIFO before the run, because opening a FIFO for writing blocks until a
    // reader is there.
    std::unique_ptr<FifoReader> reader;
    if (kind == u"fifo") {
        QVERIFY(makeFifo(path));
        reader = std::make_unique<FifoReader>(path);
        QVERIFY(reader->isOpen());
    } else if (kind == u"null" || kind == u"full") {
        // A node of our own: the system's devices are never put at risk.
        if (!whyNoDevices().isEmpty())
            QSKIP(qPrintable(whyNoDevices()));
        // Makes a character device node inside the test folder, with the device numbers chosen for
        // the kind.
        QVERIFY(makeCharDevice(path, 1, kind == u"null" ? 3 : 7));
    }
    // For the stdout kind the output is /dev/stdout, which names the pipe run() reads, so the page
    // must show up in result.out.
    const QString output = kind == u"stdout" ? QStringLiteral("/dev/stdout") : path;

    const CliRun result = run({"-o", output}, "a");
    // Checked right after the run, before any comparison can return early.
    QVERIFY(systemDevicesIntact());
    QCOMPARE(result.exitCode, exitCode);
    if (message.isEmpty())
        QCOMPARE(result.err, QByteArray());
    else
        QCOMPARE(result.err, "quenvar-cli: cannot write '" + output.toLocal8Bit() + message);
    // With a named output other than standard output, nothing may reach standard output.
    QCOMPARE(result.out, kind == u"stdout" ? OnePage : QByteArray());
    // The FIFO must still be a FIFO and its reader must get the whole page, while device nodes
    // must still be character devices.
    if (kind == u"fifo") {
        QVERIFY(isFifo(path));
        QCOMPARE(reader->readAll(), OnePage);
    } else if (kind != u"stdout") {
        QVERIFY(isCharDevice(path));
    }
    // Only the special node may remain in the folder, and nothing at all for the stdout kind.
    const QStringList names = kind == u"stdout" ? QStringList() : QStringList{"special"};
    QCOMPARE(folderEntries(m_dir->path()), names);
}

// Rows name the log file three ways: through /dev/stdout, by its own name, and by a hard link.
void TestCli::outputIsStandardOutputsFile_data()
{
    QTest::addColumn<QString>("output");

    QTest::newRow("by /dev/stdout") << "/dev/stdout";
    QTest::newRow("by its name") << "log.txt";
    QTest::newRow("by another link") << "link.txt";
}

// The file standard output has open is written through it, as the shell opened it: a page
// appended to a log must not replace what the log held.
void TestCli::outputIsStandardOutputsFile()
{
    // The log is both standard output, opened in append mode by run(), and the file named by -o.
    QFETCH(QString, output);

    // The log starts with one line that must survive the run.
    const QString log = writeFile(*m_dir, "log.txt", "earlier\n");
    // A hard link gives the same file a second name.
    QCOMPARE(::link(qPrintable(log), qPrintable(m_dir->filePath("link.txt"))), 0);
    const CliRun result = run({"-o", output}, "a", log);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    // Each way of naming the file must append the page after the old line rather than replace the
    // file.
    QCOMPARE(readBytes(log), "earlier\n" + OnePage);
}

// Rows give whether the output exists, how many bytes the disk keeps free, the input, and whether
// another user writes into a folder it cannot change.
void TestCli::outputOnFullDisk_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<qint64>("free");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("lockedFolder"); // written in place by another user

    // "a" gives a page of just a few lines.
    QTest::newRow("existing file, disk full") << true << qint64(0) << QByteArray("a") << false;
    // manyWords gives a page of about 20 KB, more than the 8192 bytes left.
    QTest::newRow("existing file, page larger than the space left")
        << true << qint64(8192) << manyWords() << false;
    QTest::newRow("new name, disk full") << false << qint64(0) << QByteArray("a") << false;
    QTest::newRow("new name, page larger than the space left")
        << false << qint64(8192) << manyWords() << false;
    // A small page fits in the old file's own space: only a larger one needs more.
    QTest::newRow("writable file in a locked folder, disk full")
        << true << qint64(0) << manyWords() << true;
    QTest::newRow("writable file in a locked folder, page larger than the space left")
        << true << qint64(8192) << manyWords() << true;
}

// Fills a small mounted disk until only the given space is left and expects a one-line "No space
// left on device" failure that leaves the old file unchanged.
void TestCli::outputOnFullDisk()
{
    QFETCH(bool, existing);
    QFETCH(qint64, free);
    QFETCH(QByteArray, input);
    QFETCH(bool, lockedFolder);

    const Quenvar::UnprivilegedUser user;
    if (lockedFolder && !user.isAvailable())
        QSKIP(qPrintable(user.whyUnavailable()));
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkdir("disk"));
    const QString disk = dir.filePath("disk");
    // The disk holds 65536 bytes; mode 755 lets the other user enter the locked folder but not
    // create files in it.
    SmallDisk small(disk, 64 * 1024, lockedFolder ? QStringLiteral("755") : QStringLiteral("700"));
    if (!small.isMounted())
        QSKIP(qPrintable(small.errorString()));
    const QByteArray original = "ORIGINAL";
    const QString output = dir.filePath("disk/y.html");
    if (existing) {
        // The old file is written before the disk is filled, so it keeps its own blocks, and
        // others may write it for the locked-folder rows.
        QVERIFY(writeBytes(output, original));
        QVERIFY(QFile::setPermissions(output, QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ReadOther | QFile::WriteOther));
    }
    const QString words = writeFile(*m_dir, "words.txt", input);
    QVERIFY(QFile::setPermissions(words, QFile::permissions(words) | QFile::ReadOther));
    // Leaves exactly the row's free bytes on the disk.
    QVERIFY(small.fill(free));

    CliRun result;
    if (lockedFolder) {
        // letIn is asked for the test folder's path, and the test stops if it fails.
        QVERIFY(Quenvar::UnprivilegedUser::letIn(dir.path()));
        const Quenvar::UnprivilegedUser::Run run = user.run(m_cli, {"-o", output, words});
        // The other user's result is copied into a CliRun field by field.
        result = {run.exitCode, run.out, run.err};
    } else {
        // The variable named run in the other branch hides the member only inside that block, so
        // this call reaches TestCli::run.
        result = run({"-o", output, words});
    }
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith("quenvar-cli: cannot write '" + output.toLocal8Bit()
                                   + "': No space left on device"),
             result.err.constData());
    QCOMPARE(result.err.count('\n'), 1);
    // The filler file stays, and a new name must leave no page behind.
    const QStringList left = existing ? QStringList{".filler", "y.html"} : QStringList{".filler"};
    QCOMPARE(folderEntries(disk), left);
    if (existing)
        QCOMPARE(readBytes(output), original);
}

// Rows say whether another user who may write only the file runs the program, and whether the
// output is a second name of the input.
void TestCli::outputIsInput_data()
{
    QTest::addColumn<bool>("lockedFolder"); // run by another user, who may write only the file
    QTest::addColumn<bool>("otherName");    // the output is a hard link to the input

    QTest::newRow("same name in a locked folder") << true << false;
    QTest::newRow("same name in a writable folder") << false << false;
    QTest::newRow("another name of the input") << false << true;
}

// Names the input file as the output, either directly or through a hard link, and expects a
// refusal that leaves the input untouched.
void TestCli::outputIsInput()
{
    QFETCH(bool, lockedFolder);
    QFETCH(bool, otherName);

    const Quenvar::UnprivilegedUser user;
    if (lockedFolder && !user.isAvailable())
        QSKIP(qPrintable(user.whyUnavailable()));
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkdir("folder"));
    const QString folder = dir.filePath("folder");
    // Large enough that the page is written while the input is still being read.
    QByteArray text;
    // About 2 MB of lines, from "word0" to "word199999".
    for (int i = 0; i < 200000; ++i)
        text += "word" + QByteArray::number(i) + "\n";
    const QString input = dir.filePath("folder/words.txt");
    QVERIFY(writeBytes(input, text));
    // Everyone may read and write the input, so in the locked-folder row the other user could
    // change it.
    QVERIFY(QFile::setPermissions(input, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                             | QFile::WriteOther));
    QString output = input;
    if (otherName) {
        output = dir.filePath("folder/page.html");
        // Both names point to the same file, so only comparing the files themselves, not their
        // names, shows that output and input are one.
        QCOMPARE(
            ::link(QFile::encodeName(input).constData(), QFile::encodeName(output).constData()), 0);
    }

    CliRun result;
    if (lockedFolder) {
        QVERIFY(Quenvar::UnprivilegedUser::letIn(dir.path()));
        // Others may only read and enter the folder, so the other user can neither create nor
        // rename anything in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadOther | QFile::ExeOther));
        const Quenvar::UnprivilegedUser::Run run = user.run(m_cli, {"-o", output, input});
        result = {run.exitCode, run.out, run.err};
    } else {
        result = run({"-o", output, input});
    }
    // The refusal names the output as given, the input's bytes must be unchanged, and no new name
    // may appear.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err,
             "quenvar-cli: cannot write '" + output.toLocal8Bit() + "': it is the input file\n");
    QCOMPARE(readBytes(input), text);
    const QStringList names =
        otherName ? QStringList{"page.html", "words.txt"} : QStringList{"words.txt"};
    QCOMPARE(folderEntries(folder), names);
}

// Rows pick the failure: a pipe that nobody reads, or a file size limit, on standard output or on
// an -o file.
void TestCli::failedWriteGivesSystemReason_data()
{
    QTest::addColumn<QString>("failure"); // "pipe" or "size"
    QTest::addColumn<bool>("toFile");     // -o, or standard output
    QTest::addColumn<QByteArray>("reason");

    QTest::newRow("broken pipe") << "pipe" << false << QByteArray("Broken pipe");
    QTest::newRow("file size limit, standard output")
        << "size" << false << QByteArray("File too large");
    QTest::newRow("file size limit, output file") << "size" << true << QByteArray("File too large");
}

// Makes the program's writes fail at the system level in the child and expects the system's reason
// in a one-line message.
void TestCli::failedWriteGivesSystemReason()
{
#ifndef Q_OS_UNIX
    QSKIP("Signals and limits are tested on Unix only");
#else
    QFETCH(QString, failure);
    QFETCH(bool, toFile);
    QFETCH(QByteArray, reason);

    const bool pipe = failure == u"pipe";
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    // With the size limit, standard output goes to a file so that the limit applies to it.
    if (!pipe)
        process.setStandardOutputFile(m_dir->filePath("stdout.txt"));
    // The modifier runs in the child after fork and before the program is executed.
    process.setChildProcessModifier([pipe] {
        if (pipe) {
            // Standard output is a pipe that nobody reads any more.
            int ends[2];
            // Closing the read end makes writes to descriptor 1 fail with EPIPE, and SIGPIPE is
            // ignored so the write returns an error instead of ending the process; ignored signals
            // stay ignored across exec.
            if (::pipe(ends) == 0) {
                ::close(ends[0]);
                ::dup2(ends[1], 1);
                ::close(ends[1]);
            }
            ::signal(SIGPIPE, SIG_IGN);
        } else {
            // Files may grow to only 1000 bytes, less than the roughly 20 KB page, and with
            // SIGXFSZ ignored the write fails with EFBIG instead.
            const rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        }
    });
    // The output name is relative, so it lands in the test folder.
    process.start(m_cli, toFile ? QStringList{"-o", "page.html"} : QStringList{});
    QVERIFY(process.waitForStarted());
    process.write(manyWords());
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // A file is named in quotes, while standard output is named as words.
    const QByteArray what = toFile ? "'page.html'" : "standard output";
    QCOMPARE(process.readAllStandardError(),
             "quenvar-cli: cannot write " + what + ": " + reason + "\n");
    // A failed write to a file must leave no page behind.
    if (toFile)
        QVERIFY(!QFile::exists(m_dir->filePath("page.html")));
#endif
}

// Checks that the program grows a pipe on its standard output to 1 MiB, which is 1048576 bytes.
void TestCli::pipeIsEnlarged()
{
#if !defined(Q_OS_LINUX) || !defined(F_SETPIPE_SZ)
    QSKIP("Pipe sizes are set on Linux only");
#else
    QFile maximum(QStringLiteral("/proc/sys/fs/pipe-max-size"));
    // Root may exceed the system's maximum pipe size, while other users skip when that maximum is
    // below 1 MiB.
    if (geteuid() != 0
        && (!maximum.open(QIODevice::ReadOnly) || maximum.readAll().trimmed().toInt() < (1 << 20)))
        QSKIP("The system allows no pipe of 1 MiB to this user");
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    // Both ends are closed when the test ends; the read end stays open in this process during the
    // run, so the child's writes do not break the pipe.
    const auto closeEnds = qScopeGuard([&] {
        ::close(ends[0]);
        ::close(ends[1]);
    });
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    const int writeEnd = ends[1];
    // The child's standard output becomes the write end, and since the size belongs to the pipe,
    // the parent can read it afterwards through the read end.
    process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, 1); });
    process.start(m_cli, {});
    QVERIFY(process.waitForStarted());
    process.write("a\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    // The pipe must hold exactly 1 MiB after the run.
    QCOMPARE(::fcntl(ends[0], F_GETPIPE_SZ), 1 << 20);
#endif
}

// Kills the program with SIGXFSZ while it writes the page and expects only the original file,
// unchanged, to remain.
void TestCli::killedWhileWritingLeavesNothing()
{
#ifndef Q_OS_UNIX
    QSKIP("Signals and limits are tested on Unix only");
#else
    // The file size limit's signal ends the program in the middle of writing the page: the page's
    // new file must not stay beside it.
    const QString old = writeFile(*m_dir, "page.html", "ORIGINAL");
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.setChildProcessModifier([] {
        // The 1000-byte limit is passed while the roughly 20 KB page is written, and the default
        // action of SIGXFSZ ends the process, which QProcess reports as a crash.
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    process.start(m_cli, {"-o", "page.html"});
    QVERIFY(process.waitForStarted());
    process.write(manyWords());
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    // Hidden files are listed too, so any file made beside the page would fail the check.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.html"});
    QCOMPARE(readBytes(old), QByteArray("ORIGINAL"));
#endif
}

// Rows give arguments, input, exit code, a part of the expected message and an optional file for
// standard output; exit code 2 marks usage errors and 1 marks failures while running.
void TestCli::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("standardOutput"); // empty: a pipe that the test reads

    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << QByteArray() << 2 << "bogus" << QString();
    QTest::newRow("bad divider") << QStringList{"--divider", "tab"} << QByteArray() << 2 << "tab"
                                 << QString();
    QTest::newRow("bad case") << QStringList{"--word-case", "title"} << QByteArray() << 2 << "title"
                              << QString();
    QTest::newRow("missing value")
        << QStringList{"--path"} << QByteArray() << 2 << "path" << QString();
    QTest::newRow("both pattern options") << QStringList{"--pattern", "x", "--pattern-file", "p"}
                                          << QByteArray() << 2 << "pattern" << QString();
    QTest::newRow("two input files")
        << QStringList{"a", "b"} << QByteArray() << 2 << "one input" << QString();
    // Only the prefix is given, because the system's reason follows it.
    QTest::newRow("missing input file") << QStringList{"missing.txt"} << QByteArray() << 1
                                        << "quenvar-cli: cannot read 'missing.txt': " << QString();
    QTest::newRow("input is a folder")
        << QStringList{"."} << QByteArray() << 1 << "cannot read '.'" << QString();
    QTest::newRow("invalid UTF-8")
        << QStringList{} << QByteArray("\xc3(") << 1
        << "quenvar-cli: cannot read standard input: not valid text in the system encoding"
        << QString();
    QTest::newRow("missing pattern file") << QStringList{"--pattern-file", "nope.html"}
                                          << QByteArray("a") << 1 << "nope.html" << QString();
    QTest::newRow("output into a missing folder")
        << QStringList{"-o", "missing/page.html"} << QByteArray("a") << 1
        << "quenvar-cli: cannot write 'missing/page.html': " << QString();
    // Given with an explicit length of 12 because the bytes include NULs.
    QTest::newRow("binary input") << QStringList{}
                                  << QByteArray("\x7f"
                                                "ELF\x02\x01\x01\0\0\xff\xfe",
                                                12)
                                  << 1 << "not valid text in the system encoding" << QString();
    // tst_file is the regular file that errors() makes, so a path that goes through it as a folder
    // cannot be written.
    QTest::newRow("output through a file")
        << QStringList{"-o", "tst_file/page.html"} << QByteArray("a") << 1
        << "cannot write 'tst_file/page.html'" << QString();
    // A folder cannot be the output page.
    QTest::newRow("output is a folder")
        << QStringList{"-o", "."} << QByteArray("a") << 1 << "cannot write '.'" << QString();
    // An empty output name is a usage error with exit code 2.
    QTest::newRow("empty output name")
        << QStringList{"-o", ""} << QByteArray("a") << 2 << "output" << QString();
    // The page must reach the output whole; a full disk is an error, not a silent success.
    QTest::newRow("standard output cannot be written")
        << QStringList{} << QByteArray("a\n") << 1 << "quenvar-cli: cannot write standard output: "
        << "/dev/full";
}

// Runs one error row and checks the exit code, that tst_file is unharmed, that standard output is
// empty, and the message.
void TestCli::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, standardOutput);

    // The last row sends standard output to /dev/full and skips on systems without it.
    if (!standardOutput.isEmpty() && !QFile::exists(standardOutput))
        QSKIP("This system has no /dev/full");
    // Every row gets a file that no error may change.
    writeFile(*m_dir, "tst_file", "unharmed");
    const CliRun result = run(arguments, input, standardOutput);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(readBytes(m_dir->filePath("tst_file")), QByteArray("unharmed"));
    QCOMPARE(result.out, QByteArray());
    // The message may appear anywhere in standard error, decoded as UTF-8.
    QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
    // Usage errors print the usage text, while other failures must print exactly one line.
    if (exitCode == 2)
        QVERIFY(result.err.contains("Usage:"));
    else
        QCOMPARE(result.err.count('\n'), 1);
}

// Help must exit with 0 and mention --divider; -v prints the program name and QuenvarVersion on
// one line.
void TestCli::helpAndVersion()
{
    const CliRun help = run({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("--divider"));
    const CliRun version = run({"-v"});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QByteArray("quenvar-cli ") + QuenvarVersion + '\n');
}

// Rows give raw argument bytes, the expected exit code, and either the page's entries or the start
// of standard error.
void TestCli::argumentsAsGiven_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("expected"); // the page's entries, or what standard error holds

    // The test folder holds "\uFEFFw.txt" (the word "bom"), "n\xFF.txt" (the word "ff") and
    // "p\xFF.html", a pattern.
    const QByteArray bomFile = "\xEF\xBB\xBFw.txt";
    // The byte 0xFF makes this name not valid UTF-8.
    const QByteArray ffFile = "n\xFF.txt";
    QTest::newRow("input named with a leading byte-order mark")
        << QByteArrayList{bomFile} << 0 << QByteArray("<a href=\"bom.html\">bom</a>\r\n<br>\r\n");
    QTest::newRow("input named with a byte that is not text")
        << QByteArrayList{ffFile} << 0 << QByteArray("<a href=\"ff.html\">ff</a>\r\n<br>\r\n");
    QTest::newRow("pattern file named with a byte that is not text")
        << QByteArrayList{"--pattern-file", "p\xFF.html", ffFile} << 0
        << QByteArray("<i><a href=\"ff.html\">ff</a></i>\r\n");
    // The missing name appears in the message byte for byte, exactly as given.
    QTest::newRow("missing input named with a byte that is not text")
        << QByteArrayList{"m\xFF.txt"} << 1
        << QByteArray("quenvar-cli: cannot read 'm\xFF.txt': No such file or directory\n");
    QTest::newRow("missing input named with a byte-order mark")
        << QByteArrayList{"\xEF\xBB\xBFm.txt"} << 1
        << QByteArray("quenvar-cli: cannot read '\xEF\xBB\xBFm.txt': No such file or directory\n");
    // Written into the page, or handed to the file system as text: refused, and named.
    QTest::newRow("path with a byte that is not text")
        << QByteArrayList{"--path", "x\xFF", ffFile} << 2
        << QByteArray("quenvar-cli: The value of --path, 'x\xFF', is not valid text");
    // An output name that is not valid text is refused as a usage error, exit code 2.
    QTest::newRow("output named with a byte that is not text")
        << QByteArrayList{"-o", "o\xFF.html", ffFile} << 2
        << QByteArray("quenvar-cli: The value of --output, 'o\xFF.html', is not valid text");
}

// Makes files whose names are not plain text, runs the program with byte arguments, then checks
// that those files are unchanged and that nothing else appeared.
void TestCli::argumentsAsGiven()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, expected);

    // The folder's path as bytes, with a trailing slash so that names can be appended directly.
    const QByteArray folder = QFile::encodeName(m_dir->path()) + '/';
    // Each pair is a file name and its contents; the pattern file wraps each entry in "<i>".
    const std::pair<QByteArray, QByteArray> files[] = {
        {"\xEF\xBB\xBFw.txt", "bom\n"}, {"n\xFF.txt", "ff\n"}, {"p\xFF.html", "<i>*href*</i>"}};
    // QFile and QDir take names as text and cannot remove these either.
    const auto remove = qScopeGuard([&] {
        // Runs even when a check returns early, removing the three files by their byte names.
        for (const auto &file : files)
            ::unlink((folder + file.first).constData());
    });
    for (const auto &[name, bytes] : files) {
        // QFile takes names as text and cannot make these.
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        // O_EXCL makes creation fail if the name already exists.
        QVERIFY(fd >= 0);
        // The whole content must be written in a single call.
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    const CliRun result = runWithBytes(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // On success the page has no byte-order mark, since the expected entries are plain ASCII.
    if (exitCode == 0) {
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.out, PageHeader + expected + PageFooter);
    } else {
        QCOMPARE(result.out, QByteArray());
        QVERIFY2(result.err.startsWith(expected), result.err.constData());
    }
    // Asking for one byte more than each file's size and getting exactly its size shows that no
    // file grew or shrank.
    for (const auto &[name, bytes] : files) {
        const QByteArray path = folder + name;
        const int fd = ::open(path.constData(), O_RDONLY);
        QVERIFY2(fd >= 0, path.constData());
        QByteArray read(bytes.size() + 1, '\0');
        QCOMPARE(::read(fd, read.data(), size_t(read.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    // Nothing else was made beside them; QDir does not list names that are not text.
    DIR *listing = ::opendir(folder.constData());
    // readdir sees every name, including those that are not text.
    QVERIFY(listing);
    int entries = 0;
    // Each entry other than "." and ".." adds one.
    while (const dirent *entry = ::readdir(listing))
        entries += qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0;
    ::closedir(listing);
    // Only the three files made above may remain.
    QCOMPARE(entries, 3);
}

// Rows give a large input, the number of entries expected, and the anchor line of the last word.
void TestCli::largeInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qsizetype>("entries");
    QTest::addColumn<QByteArray>("lastEntry"); // the anchor line of the last word

    // A single word of 10485760 bytes.
    const QByteArray word(10 * 1024 * 1024, 'w');
    QTest::newRow("10 MB single word")
        << word << qsizetype(1) << "<a href=\"" + word + ".html\">" + word + "</a>";
    QByteArray million;
    // Lines "w0" to "w999999", each ending in CR LF.
    for (int i = 0; i < 1000000; ++i)
        million += "w" + QByteArray::number(i) + "\r\n";
    QTest::newRow("1,000,000 words")
        << million << qsizetype(1000000) << QByteArray("<a href=\"w999999.html\">w999999</a>");
}

// Writes a large input to a file, makes the page into a file and onto standard output, and expects
// both to be the same.
void TestCli::largeInput()
{
    QFETCH(QByteArray, input);
    QFETCH(qsizetype, entries);
    QFETCH(QByteArray, lastEntry);

    const QString output = m_dir->filePath("page.html");
    const CliRun result = run({"-o", output, writeFile(*m_dir, "words.txt", input)});
    QCOMPARE(result.exitCode, 0);
    const QByteArray page = readBytes(output);
    // Every entry has exactly one "<br>" line, so the count equals the number of words.
    QCOMPARE(page.count("<br>\r\n"), entries);
    QVERIFY(page.startsWith(PageHeader));
    const QByteArray end = lastEntry + "\r\n<br>\r\n" + PageFooter;
    QVERIFY(page.endsWith(end));
    // With one word the page must be exactly the header plus that entry and the footer.
    if (entries == 1)
        QCOMPARE(page.size(), PageHeader.size() + end.size());
    // Standard output takes a large input's page in parts composed on two threads.
    const CliRun toOutput = run({"words.txt"});
    // Reads words.txt again, this time sending the page to standard output.
    QCOMPARE(toOutput.exitCode, 0);
    // Standard output must match the file byte for byte.
    QVERIFY(toOutput.out == page);
}

// Rows give arguments, the exit code and the exact standard error under a 256 MB address-space
// limit.
void TestCli::outOfMemory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("error");

    // Under a limit of 256 MB of address space, of which the program takes about 150 MB.
    QTest::newRow("a small page fits") << QStringList{"small.txt"} << 0 << QByteArray();
    // /dev/zero never ends, so the read must stop with a message instead of exhausting memory.
    QTest::newRow("an endless device")
        << QStringList{"/dev/zero"} << 1
        << QByteArray("quenvar-cli: cannot read '/dev/zero': too large to hold in memory\n");
    // A 60 MB word does not fit under the limit and must give a plain out-of-memory message rather
    // than a crash.
    QTest::newRow("a page too large for standard output")
        << QStringList{"line.txt"} << 1 << QByteArray("quenvar-cli: out of memory\n");
    QTest::newRow("a page too large for a file") << QStringList{"-o", "page.html", "line.txt"} << 1
                                                 << QByteArray("quenvar-cli: out of memory\n");
    // Short lines first, so that the long word falls in a later part, composed by a worker.
    QTest::newRow("a page too large, composed in parts, for standard output")
        << QStringList{"lines.txt"} << 1 << QByteArray("quenvar-cli: out of memory\n");
    QTest::newRow("a page too large, composed in parts, for a file")
        << QStringList{"-o", "page.html", "lines.txt"} << 1
        << QByteArray("quenvar-cli: out of memory\n");
}

// Runs the program with its address space limited and expects a normal exit with the row's code
// and message, and no file left beside the inputs.
void TestCli::outOfMemory()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, error);

#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#endif
#endif
    // "a\n" makes a page small enough to fit under the limit.
    writeFile(*m_dir, "small.txt", "a\n");
    // One word of 60 MB: its page, the word twice, is held whole while it is composed, beside the
    // mapped input.
    writeFile(*m_dir, "line.txt", QByteArray(60 * 1000 * 1000, 'w'));
    // 1,000,000 lines of "a\r\n", 3 MB, then the 60 MB word.
    writeFile(*m_dir, "lines.txt",
              QByteArray("a\r\n").repeated(1000 * 1000) + QByteArray(60 * 1000 * 1000, 'w'));
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.setChildProcessModifier([] {
        // The limit is 268435456 bytes, for both the soft and the hard limit.
        const rlimit limit{256 * 1024 * 1024, 256 * 1024 * 1024};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start(m_cli, arguments);
    QVERIFY(process.waitForFinished(60000));
    // Running out of memory must be reported through an exit code, not through a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(process.readAllStandardError(), error);
    // Only the three inputs may remain, so a failed -o run must leave no page.html or hidden file
    // behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"line.txt", "lines.txt", "small.txt"}));
}

// Shortens the input file while the program is still reading it and expects a one-line failure.
void TestCli::inputShortenedWhileRead()
{
    // Lines of 10 bytes, 20 MB: the program writes a page of about 50 MB to a pipe that is not
    // read, so it waits there holding a few MB of the input read, until the file is shortened.
    QByteArray text;
    // Adding 1000000 keeps every number at seven digits, so each line is "w", seven digits and CR
    // LF, which is 10 bytes, and 2,000,000 lines make 20,000,000 bytes.
    for (int i = 0; i < 2000000; ++i)
        text += "w" + QByteArray::number(1000000 + i) + "\r\n";
    const QString input = writeFile(*m_dir, "words.txt", text);
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    // Standard output is the QProcess pipe, which the test does not drain while the program
    // writes.
    process.start(m_cli, {"words.txt"});
    // Waits until the program has begun to write the page, so it is still in the middle of its
    // input.
    QVERIFY(process.waitForReadyRead(60000));
    // Cuts the file to zero bytes while the program is blocked on the full pipe.
    QVERIFY(QFile::resize(input, 0));
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The program must notice the shortened file and exit normally with code 1.
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardError(),
             QByteArray("quenvar-cli: cannot read 'words.txt': the file was shortened while it was "
                        "read\n"));
}

// Creates a QCoreApplication and runs every test slot of TestCli.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
