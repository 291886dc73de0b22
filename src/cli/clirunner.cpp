#include "clirunner.h"

#include "core/systemtext.h"
#include "core/wordsource.h"
#include "files/filewriter.h"
#include "files/inputfile.h"
#include "files/pagefile.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace Quenvar {

namespace {

constexpr int StandardOutput = 1;

bool isStandardStream(const QString &path)
{
    return path.isEmpty() || path == u"-";
}

QString displayName(const QString &path)
{
    return isStandardStream(path) ? QStringLiteral("standard input")
                                  : QStringLiteral("'%1'").arg(path);
}

QByteArray errorLine(const QString &what, const QString &why)
{
    // A name is given back in the bytes it came in.
    return argumentBytes(QStringLiteral("quenvar-cli: %1: %2\n").arg(what, why));
}

void printError(const QString &what, const QString &why)
{
    const QByteArray line = errorLine(what, why);
    std::fwrite(line.constData(), 1, line.size(), stderr);
}

#ifdef Q_OS_UNIX
// The mapped input and what to say when its end is cut off, for the bus error that follows.
std::atomic<const char *> mappedBegin = nullptr;
std::atomic<const char *> mappedEnd = nullptr;
QByteArray shortenedLine;

void onBusError(int, siginfo_t *info, void *)
{
    const char *at = static_cast<const char *>(info->si_addr);
    if (at >= mappedBegin.load() && at < mappedEnd.load()) {
        // The threads composing parts may meet the cut at once: one says so and ends the
        // program, the others wait for that.
        static std::atomic<bool> reported = false;
        if (!reported.exchange(true)) {
            [[maybe_unused]] const ssize_t written =
                ::write(STDERR_FILENO, shortenedLine.constData(), size_t(shortenedLine.size()));
            ::_exit(ExitFailure);
        }
        for (;;)
            ::pause();
    }
    // Not ours: the access is made again and ends the program as it would have.
    ::signal(SIGBUS, SIG_DFL);
}
#endif

// A mapped input that another program shortens while it is read ends the program with one line
// and the failure status, not with a bus error. Mapping saves the copy of a large input, which
// costs about as much as all the rest of the work on 100 MB.
class ShortenedInputGuard
{
public:
    ShortenedInputGuard(const QString &path, const InputFile &file)
    {
#ifdef Q_OS_UNIX
        if (!file.isMapped())
            return;
        shortenedLine = errorLine(QStringLiteral("cannot read %1").arg(displayName(path)),
                                  QStringLiteral("the file was shortened while it was read"));
        mappedBegin = file.bytes().data();
        mappedEnd = file.bytes().data() + file.bytes().size();
        struct sigaction action = {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, nullptr);
        m_guarding = true;
#else
        Q_UNUSED(path);
        Q_UNUSED(file);
#endif
    }
    ~ShortenedInputGuard()
    {
#ifdef Q_OS_UNIX
        if (m_guarding) {
            mappedBegin = nullptr;
            mappedEnd = nullptr;
        }
#endif
    }
    ShortenedInputGuard(const ShortenedInputGuard &) = delete;
    ShortenedInputGuard &operator=(const ShortenedInputGuard &) = delete;

private:
    bool m_guarding = false;
};

// Reads path whole, standard input for an empty path or "-"; reports a failure.
bool readInput(const QString &path, InputFile &file)
{
    bool read = false;
    try {
        read = isStandardStream(path) ? file.readStandardInput() : file.read(path);
    } catch (const std::bad_alloc &) {
        // An endless device, or more than this process may hold.
        printError(QStringLiteral("cannot read %1").arg(displayName(path)),
                   QStringLiteral("too large to hold in memory"));
        return false;
    }
    if (!read)
        printError(QStringLiteral("cannot read %1").arg(displayName(path)), file.errorString());
    return read;
}

void printNotText(const QString &path)
{
    printError(QStringLiteral("cannot read %1").arg(displayName(path)),
               QStringLiteral("not valid text in the system encoding"));
}

// Reads a whole text file (or standard input) as the text box would hold it.
bool readText(const QString &path, QString &text)
{
    InputFile file;
    if (!readInput(path, file))
        return false;
    const ShortenedInputGuard guard(path, file);
    QString decoded;
    if (!decodeSystemText(file.bytes(), decoded)) {
        printNotText(path);
        return false;
    }
    text = withCrLfLineBreaks(std::move(decoded));
    return true;
}

} // namespace

int runCli(const CliOptions &options)
{
    PageSettings settings = options.settings;
    if (!options.patternPath.isEmpty() && !readText(options.patternPath, settings.Pattern))
        return ExitFailure;
    InputFile input;
    if (!readInput(options.inputPath, input))
        return ExitFailure;
    const ShortenedInputGuard guard(options.inputPath, input);
    const EncodedTextWordSource words(input.bytes(), options.divider);
    if (!words.isValid()) {
        printNotText(options.inputPath);
        return ExitFailure;
    }

    // A FileWriter is neither copied nor moved.
    std::optional<FileWriter> out;
    if (isStandardStream(options.outputPath)) {
        out.emplace(StandardOutput);
    } else {
        out.emplace(options.outputPath);
        out->shareOpenFile(StandardOutput);
        if (!isStandardStream(options.inputPath))
            out->protectFile(options.inputPath);
    }
    const WriteResult result = writePageInParts(*out, words, settings);
    if (!result.ok()) {
        printError(isStandardStream(options.outputPath)
                       ? QStringLiteral("cannot write standard output")
                       : QStringLiteral("cannot write '%1'").arg(options.outputPath),
                   result.error);
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace Quenvar
