#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <limits>

namespace Quenvar {

// The whole content of a file or of standard input. A regular file is mapped rather than copied
// where it can be, so that a large input costs no memory beyond the file cache.
class InputFile
{
public:
    enum class Reading
    {
        MapWherePossible,
        // A mapped file that another program shortens ends this process on the next read of
        // the lost part; a window must not die of that.
        Copy,
    };

    explicit InputFile(Reading reading = Reading::MapWherePossible)
        : m_reading(reading)
    {}

    // Reads the file at path whole. A file of more than maxBytes is not read, and tooLarge() says
    // so. A path from programArguments() that holds bytes that are not text is opened by them.
    bool read(const QString &path, qint64 maxBytes = std::numeric_limits<qint64>::max());
    // Reads standard input from where it stands, which need not be the start of a file.
    bool readStandardInput();

    QByteArrayView bytes() const { return m_bytes; }
    // Whether bytes() are the file's own pages, which another program can cut off under us.
    bool isMapped() const { return m_mapped; }
    bool tooLarge() const { return m_tooLarge; }
    // Why reading failed, other than tooLarge().
    QString errorString() const { return m_error.isEmpty() ? m_file.errorString() : m_error; }

private:
    bool openByBytes(const QString &path);

    bool map(qint64 size);
    bool copy(qint64 maxBytes);

    const Reading m_reading;
    QFile m_file;
    QByteArray m_copy;
    QByteArrayView m_bytes;
    bool m_tooLarge = false;
    bool m_mapped = false;
    QString m_error; // where the file is not m_file's to tell
};

} // namespace Quenvar
