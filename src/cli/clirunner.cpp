#include "clirunner.h"

#include "core/pagefile.h"
#include "core/pagewriter.h"
#include "core/systemtext.h"
#include "core/wordsource.h"

#include <QFile>

#include <cstdio>

namespace Quenvar {

namespace {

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

// Reads a whole text file (or standard input) as the text box would hold it.
bool readText(const QString &path, QString &text)
{
    QFile file;
    bool opened = false;
    if (isStandardStream(path)) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    QByteArray bytes;
    if (opened)
        bytes = file.readAll();
    if (!opened || file.error() != QFileDevice::NoError) {
        printError(QStringLiteral("cannot read %1").arg(displayName(path)), file.errorString());
        return false;
    }
    QString decoded;
    if (!decodeSystemText(bytes, decoded)) {
        printError(QStringLiteral("cannot read %1").arg(displayName(path)),
                   QStringLiteral("not valid text in the system encoding"));
        return false;
    }
    bytes = QByteArray();
    text = withTextBoxLineBreaks(std::move(decoded));
    return true;
}

} // namespace

int runCli(const CliOptions &options)
{
    PageSettings settings = options.settings;
    if (!options.patternPath.isEmpty() && !readText(options.patternPath, settings.Pattern))
        return ExitFailure;
    QString text;
    if (!readText(options.inputPath, text))
        return ExitFailure;

    const QString divider = dividerFor(options.dividerChoice, options.dividerText);
    const TextWordSource words(text, divider, options.dividerChoice);

    if (!options.outputPath.isEmpty()) {
        const WriteResult result = writePageFile(options.outputPath, words, settings);
        if (!result.ok()) {
            printError(QStringLiteral("cannot write '%1'").arg(options.outputPath), result.error);
            return ExitFailure;
        }
        return ExitOk;
    }

    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        printError(QStringLiteral("cannot write standard output"), out.errorString());
        return ExitFailure;
    }
    PageWriter writer(settings);
    if (!writer.write(words, out)) {
        printError(QStringLiteral("cannot write standard output"), writer.errorString());
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace Quenvar
