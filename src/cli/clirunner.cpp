#include "clirunner.h"

#include "core/pagefile.h"
#include "core/pagewriter.h"
#include "core/systemtext.h"
#include "core/wordsource.h"

#include <QFile>

#include <cstdio>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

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

// The whole content of a file or of standard input. A named file is mapped rather than copied
// where it can be, so that a large input costs no memory beyond the file cache.
class InputFile
{
public:
    // Reads path, standard input for an empty path or "-"; reports a failure.
    bool read(const QString &path);
    QByteArrayView bytes() const { return m_bytes; }

private:
    bool map(const QString &path);

    QFile m_file;
    QByteArray m_copy;
    QByteArrayView m_bytes;
};

bool InputFile::read(const QString &path)
{
    // Standard input is read from where it stands, which need not be the start of a file.
    if (!isStandardStream(path) && map(path))
        return true;
    bool opened = false;
    if (isStandardStream(path)) {
        opened = m_file.open(stdin, QIODevice::ReadOnly);
    } else {
        m_file.setFileName(path);
        opened = m_file.open(QIODevice::ReadOnly);
    }
    if (opened) {
        m_copy = m_file.readAll();
        m_bytes = m_copy;
    }
    if (!opened || m_file.error() != QFileDevice::NoError) {
        printError(QStringLiteral("cannot read %1").arg(displayName(path)), m_file.errorString());
        return false;
    }
    return true;
}

// Maps the whole of a regular file. False for anything else (an empty file, a pipe, a device),
// and for any failure, which reading then meets and reports again.
bool InputFile::map(const QString &path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = m_file.size();
    const uchar *data = size > 0 ? m_file.map(0, size) : nullptr;
    if (data == nullptr) {
        m_file.close();
        return false;
    }
#ifdef MADV_POPULATE_READ
    // All of it is read: map the pages in one call rather than fault them in a few at a time.
    madvise(const_cast<uchar *>(data), size, MADV_POPULATE_READ);
#endif
    m_bytes = QByteArrayView(data, size);
    return true;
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
    if (!file.read(path))
        return false;
    QString decoded;
    if (!decodeSystemText(file.bytes(), decoded)) {
        printNotText(path);
        return false;
    }
    text = withTextBoxLineBreaks(std::move(decoded));
    return true;
}

} // namespace

int runCli(const CliOptions &options)
{
    PageSettings settings = options.settings;
    if (!options.patternPath.isEmpty() && !readText(options.patternPath, settings.Pattern))
        return ExitFailure;
    InputFile input;
    if (!input.read(options.inputPath))
        return ExitFailure;
    const QString divider = dividerFor(options.dividerChoice, options.dividerText);
    const EncodedTextWordSource words(input.bytes(), divider, options.dividerChoice);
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
