#include "inputfile.h"

#include <cstdio>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace Quenvar {

bool InputFile::read(const QString &path, qint64 maxBytes)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = m_file.size();
    if (size > maxBytes) {
        m_tooLarge = true;
        return false;
    }
    // An empty size is no proof of an empty file: a pipe or a device has none and is read.
    return (m_reading == Reading::MapWherePossible && size > 0 && map(size)) || copy(maxBytes);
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
