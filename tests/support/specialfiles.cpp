/*
 * Makes and checks non-regular files and a small tmpfs for tests through POSIX calls on Unix;
 * elsewhere each function reports failure or gives a reason to skip. FifoReader opens both ends of
 * a pipe without blocking and lets go of its own writer only when read. SmallDisk mounts in its
 * constructor, keeps why it could not, and detaches the mount when destroyed; fill then leaves a
 * chosen amount of room.
 */
#include "specialfiles.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// lstat keeps a symbolic link from counting as the file it points to; S_IFMT keeps only the type
// bits.
bool hasType(const QString &path, mode_t type)
{
    struct stat status;
    return ::lstat(nativePath(path).constData(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}
#endif

} // namespace

bool makeFifo(const QString &path)
{
#ifdef Q_OS_UNIX
    // Fails when something already exists at path; the 0600 mode is further narrowed by the umask.
    return ::mkfifo(nativePath(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

QString whyNoDevices()
{
#ifdef Q_OS_UNIX
    // Only the effective user id is checked; an empty string means device nodes and mounts may be
    // tried.
    if (::geteuid() != 0)
        return QStringLiteral("Device nodes and mounts need root");
    return QString();
#else
    return QStringLiteral("Device nodes and mounts are tested on Unix only");
#endif
}

bool makeCharDevice(const QString &path, unsigned major, unsigned minor)
{
#ifdef Q_OS_UNIX
    return ::mknod(nativePath(path).constData(), S_IFCHR | 0666, makedev(major, minor)) == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(major);
    Q_UNUSED(minor);
    return false;
#endif
}

bool isFifo(const QString &path)
{
#ifdef Q_OS_UNIX
    return hasType(path, S_IFIFO);
#else
    Q_UNUSED(path);
    return false;
#endif
}

bool isCharDevice(const QString &path)
{
#ifdef Q_OS_UNIX
    return hasType(path, S_IFCHR);
#else
    Q_UNUSED(path);
    return false;
#endif
}

FifoReader::FifoReader(const QString &path)
{
#ifdef Q_OS_UNIX
    // A non-blocking read open returns at once without a writer; the write open comes second
    // because a non-blocking write open of a pipe fails while no reader has it open.
    m_read = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_read >= 0)
        m_write = ::open(nativePath(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
#else
    Q_UNUSED(path);
#endif
}

FifoReader::~FifoReader()
{
#ifdef Q_OS_UNIX
    if (m_write >= 0)
        ::close(m_write);
    if (m_read >= 0)
        ::close(m_read);
#endif
}

QByteArray FifoReader::readAll()
{
    QByteArray all;
#ifdef Q_OS_UNIX
    // With its own writer closed, a read returns 0 once no other writer holds the pipe.
    if (m_write >= 0) {
        ::close(m_write);
        m_write = -1;
    }
    char buffer[4096];
    for (;;) {
        // Zero bytes ends the loop, EINTR retries, and any other error, such as EAGAIN while a
        // writer still holds the pipe, ends it too.
        const ssize_t got = ::read(m_read, buffer, sizeof buffer);
        if (got > 0)
            all.append(buffer, got);
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break; // the end, or nothing more to come from a writer still holding it open
    }
#endif
    return all;
}

SmallDisk::SmallDisk(const QString &folder, qint64 bytes, const QString &mode)
    : m_folder(folder)
{
#ifdef Q_OS_UNIX
    // When not root, no mount is tried and the reason stays as the error, so isMounted is false.
    m_error = whyNoDevices();
    if (!m_error.isEmpty())
        return;
    // For example, 65536 bytes and mode "700" give "size=65536,mode=700".
    const QByteArray options = QStringLiteral("size=%1,mode=%2").arg(bytes).arg(mode).toLatin1();
    if (::mount("quenvar-test", nativePath(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_error = QStringLiteral("Cannot mount a small disk: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
#else
    Q_UNUSED(bytes);
    Q_UNUSED(mode);
    m_error = QStringLiteral("A small disk is made on Unix only");
#endif
}

SmallDisk::~SmallDisk()
{
#ifdef Q_OS_UNIX
    // MNT_DETACH unmounts even while files on the disk are still open.
    if (isMounted())
        ::umount2(nativePath(m_folder).constData(), MNT_DETACH);
#endif
}

bool SmallDisk::fill(qint64 free)
{
#ifdef Q_OS_UNIX
    const QByteArray path = nativePath(m_folder + QStringLiteral("/.filler"));
    // O_EXCL makes a second fill on the same disk fail, because .filler already exists.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    qint64 written = 0;
    // Writes 4096-byte blocks until a write fails or writes nothing, which on a full disk ends the
    // loop.
    for (;;) {
        const ssize_t put = ::write(fd, block.constData(), block.size());
        if (put > 0)
            written += put;
        else if (put < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    // Shrinking gives back free bytes: 1,000,000 written with free 8192 leaves 991,808; when free
    // exceeds written, the length is 0.
    const bool shrunk = ::ftruncate(fd, qMax<qint64>(0, written - free)) == 0;
    ::close(fd);
    // Nothing written counts as success only when free is 0, meaning the disk was already full.
    return shrunk && (written > 0 || free == 0);
#else
    Q_UNUSED(free);
    return false;
#endif
}
