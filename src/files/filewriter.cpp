#include "filewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Quenvar {

namespace {

// A chain of links longer than this is taken for a loop, as the system does.
constexpr int MaxLinks = 40;

QString systemReason(int error)
{
#ifdef Q_OS_UNIX
    return QString::fromLocal8Bit(std::strerror(error));
#else
    Q_UNUSED(error);
    return QString();
#endif
}

#ifdef Q_OS_UNIX
// A pipe of the usual 64 KiB takes one part of the page in many rounds, each waking its reader;
// a pipe of 1 MiB (where the system allows it) takes it in one or two.
void enlargePipe(int descriptor)
{
#ifdef F_SETPIPE_SZ
    constexpr int PipeBytes = 1 << 20;
    if (::fcntl(descriptor, F_GETPIPE_SZ) < PipeBytes)
        ::fcntl(descriptor, F_SETPIPE_SZ, PipeBytes);
#else
    Q_UNUSED(descriptor);
#endif
}
#endif

} // namespace

FileWriter::FileWriter(const QString &path, Symlinks symlinks)
    : m_path(path)
    , m_symlinks(symlinks)
{}

FileWriter::FileWriter(int descriptor)
    : m_descriptor(descriptor)
    , m_ownsDescriptor(false)
{}

FileWriter::~FileWriter()
{
    cancel();
}

qint64 FileWriter::readData(char *, qint64)
{
    return -1;
}

WriteResult FileWriter::fail(const QString &reason)
{
    cancel();
    return WriteResult::failure(reason);
}

WriteResult FileWriter::failWithErrno(int error)
{
    return fail(systemReason(error));
}

#ifdef Q_OS_UNIX

void FileWriter::protectFile(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        m_protected.emplace_back(quint64(status.st_dev), quint64(status.st_ino));
}

WriteResult FileWriter::start()
{
    if (m_road != Road::None)
        return WriteResult::failure(QStringLiteral("already open"));
    m_error.clear();
    if (!m_ownsDescriptor)
        return beginInPlace();
    if (m_path.isEmpty())
        return failWithErrno(ENOENT);

    const QByteArray name = QFile::encodeName(m_path);
    struct stat link;
    const bool isLink = ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    if (isLink && m_symlinks == Symlinks::Refuse)
        return fail(QStringLiteral("it is a symbolic link, which is not followed"));
    struct stat status;
    const bool existing = ::stat(name.constData(), &status) == 0;
    if (!existing && errno != ENOENT)
        return failWithErrno(errno);
    if (existing) {
        for (const auto &[device, inode] : m_protected) {
            if (device == quint64(status.st_dev) && inode == quint64(status.st_ino))
                return fail(QStringLiteral("it is the input file"));
        }
        if (S_ISDIR(status.st_mode))
            return failWithErrno(EISDIR);
        struct stat shared;
        if (m_shared >= 0 && ::fstat(m_shared, &shared) == 0 && shared.st_dev == status.st_dev
            && shared.st_ino == status.st_ino) {
            m_descriptor = m_shared;
            m_ownsDescriptor = false;
            return beginInPlace();
        }
        if (!S_ISREG(status.st_mode))
            return openInPlace(m_path, S_ISFIFO(status.st_mode));
    }

    // A regular file, or a new name, behind any links: the name that is replaced.
    QString target = m_path;
    if (isLink) {
        QFileInfo info(m_path);
        int links = 0;
        while (info.isSymLink() && links++ < MaxLinks)
            info.setFile(info.symLinkTarget());
        if (info.isSymLink())
            return failWithErrno(ELOOP);
        target = info.filePath();
    }
    mode_t mode = status.st_mode & 07777;
    m_owner.reset();
    if (existing)
        m_owner = std::make_pair(quint32(status.st_uid), quint32(status.st_gid));
    if (!existing) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return openReplacement(target, existing, mode);
}

WriteResult FileWriter::openReplacement(const QString &target, bool existing, unsigned mode)
{
#ifdef O_TMPFILE
    // A file without a name until it is complete: a program killed on the way leaves nothing
    // behind. File systems without it get a named file beside the target.
    const int unnamed = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                               O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return replaceThrough(unnamed, QString(), target, mode);
#endif
    QByteArray temporary = QFile::encodeName(target) + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (!existing || (error != EACCES && error != EPERM))
            return failWithErrno(error);
        // No file can be made beside it, but the file itself may be writable: it is written in
        // place, once the whole page is known.
        const int flags =
            O_WRONLY | O_CLOEXEC | O_NOCTTY | (m_symlinks == Symlinks::Refuse ? O_NOFOLLOW : 0);
        m_descriptor = ::open(QFile::encodeName(target).constData(), flags);
        if (m_descriptor < 0)
            return failWithErrno(errno);
        struct stat status;
        if (::fstat(m_descriptor, &status) != 0)
            return failWithErrno(errno);
        if (!S_ISREG(status.st_mode))
            return fail(QStringLiteral("it is no longer a regular file"));
        m_road = Road::Direct;
        m_regular = true;
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        return {};
    }
    return replaceThrough(descriptor, QFile::decodeName(temporary), target, mode);
}

WriteResult FileWriter::replaceThrough(int descriptor, const QString &temporary,
                                       const QString &target, unsigned mode)
{
    m_descriptor = descriptor;
    m_temporary = temporary;
    m_target = target;
    m_road = Road::Replace;
    m_regular = true;
    // The file stays its owner's whoever writes it; only root can give it away, and anybody else
    // makes it their own, as an editor saving it would.
    if (m_owner && (m_owner->first != ::geteuid() || m_owner->second != ::getegid())
        && ::fchown(descriptor, uid_t(m_owner->first), gid_t(m_owner->second)) != 0
        && errno != EPERM) {
        return failWithErrno(errno);
    }
    if (::fchmod(descriptor, mode_t(mode)) != 0)
        return failWithErrno(errno);
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return {};
}

WriteResult FileWriter::openInPlace(const QString &target, bool fifo)
{
    const bool needReader = fifo && m_pipes == Pipes::NeedReader;
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (needReader ? O_NONBLOCK : 0)
                      | (m_symlinks == Symlinks::Refuse ? O_NOFOLLOW : 0);
    m_descriptor = ::open(QFile::encodeName(target).constData(), flags);
    if (m_descriptor < 0) {
        if (needReader && errno == ENXIO)
            return fail(QStringLiteral("no program reads from this pipe"));
        return failWithErrno(errno);
    }
    if (needReader && ::fcntl(m_descriptor, F_SETFL, O_WRONLY) != 0)
        return failWithErrno(errno);
    return beginInPlace();
}

WriteResult FileWriter::beginInPlace()
{
    struct stat status;
    if (::fstat(m_descriptor, &status) != 0)
        return failWithErrno(errno);
    m_regular = S_ISREG(status.st_mode);
    if (S_ISFIFO(status.st_mode))
        enlargePipe(m_descriptor);
    m_road = Road::InPlace;
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return {};
}

bool FileWriter::writeAll(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_descriptor, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_error = systemReason(written < 0 ? errno : EIO);
            setErrorString(m_error);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

qint64 FileWriter::writeData(const char *data, qint64 size)
{
    if (!m_error.isEmpty() || m_road == Road::None)
        return -1;
    if (m_road == Road::Direct) {
        m_whole.append(data, size);
        return size;
    }
    return writeAll(data, size) ? size : -1;
}

WriteResult FileWriter::writeDirect()
{
    const off_t size = off_t(m_whole.size());
#ifdef FALLOC_FL_KEEP_SIZE
    // Takes the space first, so that a full disk leaves the old file as it was.
    if (size > 0 && ::fallocate(m_descriptor, FALLOC_FL_KEEP_SIZE, 0, size) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS) {
        return failWithErrno(errno);
    }
#endif
    off_t offset = 0;
    while (offset < size) {
        const ssize_t written =
            ::pwrite(m_descriptor, m_whole.constData() + offset, size_t(size - offset), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            return fail(QStringLiteral("%1 (it was written in place and is now damaged)")
                            .arg(systemReason(written < 0 ? errno : EIO)));
        }
        offset += written;
    }
    if (::ftruncate(m_descriptor, size) != 0 || ::fdatasync(m_descriptor) != 0)
        return failWithErrno(errno);
    return {};
}

WriteResult FileWriter::nameUnnamedFile()
{
    // Linked under a new name beside the target, then renamed over it: the link cannot replace.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_descriptor);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = QFile::encodeName(m_target) + '.'
                                + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW)
            == 0) {
            m_temporary = QFile::decodeName(name);
            return {};
        }
        if (errno != EEXIST)
            return failWithErrno(errno);
    }
    return failWithErrno(EEXIST);
}

WriteResult FileWriter::commit()
{
    if (m_road == Road::None)
        return WriteResult::failure(m_error.isEmpty() ? QStringLiteral("not open") : m_error);
    if (!m_error.isEmpty())
        return fail(m_error);
    if (m_road == Road::Direct) {
        const WriteResult written = writeDirect();
        if (!written.ok())
            return written;
    } else if (m_road == Road::Replace) {
        // An existing file is renamed over only once its successor is on the disk, so that a crash
        // cannot leave an empty file in its place. A new name has nothing to lose: it is written
        // as a shell's redirection would, every write checked but not synced.
        if (m_sync && m_owner && ::fdatasync(m_descriptor) != 0)
            return failWithErrno(errno);
        if (m_temporary.isEmpty()) {
            const WriteResult named = nameUnnamedFile();
            if (!named.ok())
                return named;
        }
    }
    if (m_ownsDescriptor) {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        if (::close(descriptor) != 0 && errno != EINTR)
            return failWithErrno(errno);
    }
    if (m_road == Road::Replace) {
        if (::rename(QFile::encodeName(m_temporary).constData(),
                     QFile::encodeName(m_target).constData())
            != 0) {
            return failWithErrno(errno);
        }
        m_temporary.clear();
    }
    m_road = Road::None;
    m_whole.clear();
    QIODevice::close();
    return {};
}

void FileWriter::cancel()
{
    if (m_ownsDescriptor && m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    if (!m_temporary.isEmpty()) {
        // Only the file this writer made, by the name it made it under.
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
    }
    m_road = Road::None;
    m_whole.clear();
    if (isOpen())
        QIODevice::close();
}

#else // elsewhere Qt's replacement, which knows no devices and pipes

void FileWriter::protectFile(const QString &path)
{
    Q_UNUSED(path);
}

WriteResult FileWriter::start()
{
    m_saveFile = std::make_unique<QSaveFile>(m_path);
    m_saveFile->setDirectWriteFallback(true);
    if (!m_saveFile->open(QIODevice::WriteOnly))
        return fail(m_saveFile->errorString());
    m_road = Road::Replace;
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return {};
}

qint64 FileWriter::writeData(const char *data, qint64 size)
{
    if (!m_saveFile || !m_error.isEmpty())
        return -1;
    if (m_saveFile->write(data, size) != size) {
        m_error = m_saveFile->errorString();
        setErrorString(m_error);
        return -1;
    }
    return size;
}

WriteResult FileWriter::commit()
{
    if (!m_saveFile)
        return WriteResult::failure(QStringLiteral("not open"));
    if (!m_error.isEmpty())
        return fail(m_error);
    if (!m_saveFile->commit())
        return fail(m_saveFile->errorString());
    m_saveFile.reset();
    m_road = Road::None;
    QIODevice::close();
    return {};
}

void FileWriter::cancel()
{
    if (m_saveFile)
        m_saveFile->cancelWriting();
    m_saveFile.reset();
    m_road = Road::None;
    if (isOpen())
        QIODevice::close();
}

#endif

} // namespace Quenvar
