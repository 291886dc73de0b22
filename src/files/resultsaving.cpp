#include "resultsaving.h"

#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <QDir>
#include <qt_windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#endif

namespace Quenvar {

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    if (GetFileAttributesW(native.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
#else
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR;
#endif
}

WriteResult copyPage(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return WriteResult::failure(QStringLiteral("%1: %2").arg(source, in.errorString()));
    QSaveFile out(target);
    // In a folder the user may not write, nothing can be made beside a writable target: it is
    // written in place there, and only there.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return WriteResult::failure(out.errorString());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0) {
            out.cancelWriting();
            return WriteResult::failure(QStringLiteral("%1: %2").arg(source, in.errorString()));
        }
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read) {
            const QString reason = out.errorString();
            out.cancelWriting();
            return WriteResult::failure(reason);
        }
    }
    if (!out.commit())
        return WriteResult::failure(out.errorString());
    return {};
}

} // namespace Quenvar
