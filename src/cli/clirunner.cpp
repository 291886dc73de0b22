#include "clirunner.h"

#include "core/pagefile.h"
#include "core/pagewriter.h"
#include "core/systemtext.h"
#include "core/wordsource.h"
#include "files/inputfile.h"

#include <QFile>

#include <cstdio>
#include <thread>

namespace Quenvar {

namespace {

constexpr int StandardOutput = 1;

// A larger input's page is composed in parts of about this many input bytes on two threads:
// measured on two cores, a page written to a pipe takes a third of the single thread's time.
// Four parts' pages, each about five times this size, are held in memory at a time; parts this
// small keep the threads evenly busy to the end of a 10 MB input.
constexpr qsizetype PartBytes = 500 * 1000;

void printError(const QString &what, const QString &why)
{
    const QByteArray line = QStringLiteral("quenvar-cli: %1: %2\n").arg(what, why).toLocal8Bit();
    std::fwrite(line.constData(), 1, line.size(), stderr);
}

bool isStandardStream(const QString &path)
{
    return path.isEmpty() || path == u"-";
}

QString displayName(const QString &path)
{
    return isStandardStream(path) ? QStringLiteral("standard input")
                                  : QStringLiteral("'%1'").arg(path);
}

// Reads path whole, standard input for an empty path or "-"; reports a failure.
bool readInput(const QString &path, InputFile &file)
{
    const bool read = isStandardStream(path) ? file.readStandardInput() : file.read(path);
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
    const EncodedTextWordSource words(input.bytes(), options.divider);
    if (!words.isValid()) {
        printNotText(options.inputPath);
        return ExitFailure;
    }

    if (!options.outputPath.isEmpty()) {
        const WriteResult result = writePageFile(options.outputPath, words, settings);
        if (!result.ok()) {
            printError(QStringLiteral("cannot write '%1'").arg(options.outputPath), result.error);
            return ExitFailure;
        }
        return ExitOk;
    }

    // The descriptor, not the C library's stream: the stream would keep the end of the page in its
    // buffer until exit, where a failed write goes unnoticed.
    QFile out;
    if (!out.open(StandardOutput, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        printError(QStringLiteral("cannot write standard output"), out.errorString());
        return ExitFailure;
    }
    PageWriter writer(settings);
    const std::vector<EncodedTextWordSource> parts = std::thread::hardware_concurrency() > 1
                                                         ? words.parts(PartBytes)
                                                         : std::vector<EncodedTextWordSource>{};
    std::vector<const WordSource *> partSources;
    for (const EncodedTextWordSource &part : parts)
        partSources.push_back(&part);
    const bool written =
        partSources.size() > 1 ? writer.write(words, partSources, out) : writer.write(words, out);
    if (!written) {
        printError(QStringLiteral("cannot write standard output"), writer.errorString());
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace Quenvar
