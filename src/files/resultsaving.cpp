#include "resultsaving.h"

#include <QFile>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace Quenvar {

bool FileExists(const QString &path)
{
    // Only "no such file" and "a name on the way is no folder" make not_found; any other failure,
    // access denied among them, leaves the status unknown, and the name may well be taken.
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(std::filesystem::path(path.toStdU16String()), error);
    return status.type() != std::filesystem::file_type::not_found;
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
