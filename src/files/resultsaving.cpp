#include "resultsaving.h"

#include "filewriter.h"

#include <QFile>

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
    FileWriter out(target);
    out.setPipes(FileWriter::Pipes::NeedReader);
    const WriteResult started = out.start();
    if (!started.ok())
        return started;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0)
            return WriteResult::failure(QStringLiteral("%1: %2").arg(source, in.errorString()));
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read)
            return WriteResult::failure(out.errorString());
    }
    return out.commit();
}

} // namespace Quenvar
