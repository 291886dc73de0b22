#include "inputfile.h"

#include "core/programarguments.h"

#include <cstdio>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Quenvar {

bool InputFile::read(const QString &path, qint64 maxBytes)
{
    if (isArgumentText(path)) {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
    } else if (!openByBytes(path)) {
        return false;
    }
    const qint64 size = m_file.size();
    if (size > maxBytes) {
        m_tooLarge = true;
        return false;
    }
    // An empty size is no proof of an empty file: a pipe or a device has none and is read.
    return (m_reading == Reading::MapWherePossible && size > 0 && map(size)) || copy(maxBytes);
}

bool InputFile::openByBytes(const QString &path)
{
#ifdef Q_OS_UNIX
    // QFile takes a name as text, and text cannot hold these bytes.
    const int fd = ::open(argumentBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat status = {};
    const bool folder = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    if (fd < 0 || folder) {
        m_error = qt_error_string(folder ? EISDIR : errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
#else
    Q_UNUSED(path);
    m_error = qt_error_string(ENOENT);
    return false;
#endif
}

bool InputFile::readStandardInput()
{
    return m_file.open(stdin, QIODevice::ReadOnly) && copy(std::numeric_limits<qint64>::max());
}

bool InputFile::map(qint64 size)
{
    const uchar *data = m_file.map(0, size);
    if (data == nullptr)
        return false;
#ifdef MADV_POPULATE_READ
    // All of it is read: map the pages in one call rather than fault them in a few at a time.
    madvise(const_cast<uchar *>(data), size_t(size), MADV_POPULATE_READ);
#endif
    m_bytes = QByteArrayView(data, size);
    m_mapped = true;
    return true;
}

bool InputFile::copy(qint64 maxBytes)
{
    m_file.unsetError(); // from a mapping that failed
    m_copy = m_file.readAll();
    if (m_file.error() != QFileDevice::NoError)
        return false;
    if (m_copy.size() > maxBytes) {
        m_copy.clear();
        m_tooLarge = true;
        return false;
    }
    m_bytes = m_copy;
    return true;
}

} // namespace Quenvar
