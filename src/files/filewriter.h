#pragma once

#include "core/writeresult.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

QT_BEGIN_NAMESPACE
class QSaveFile;
QT_END_NAMESPACE

namespace Quenvar {

// Writes one file so that nothing is lost to a failed write. A regular file, or a new name, is
// replaced through a new file beside it, renamed into place only once every byte's write (and,
// over an existing file, the sync) succeeded. A device or a pipe is written in place, as a shell's
// redirection would, and never replaced. Where no file can be made beside an existing writable file
// (a folder the user may not write), the file is written in place, but only once the page is whole
// in memory and its space taken. Every failure carries the system's reason.
class FileWriter : public QIODevice
{
public:
    enum class Symlinks
    {
        Follow, // a link's target is written, as a shell would
        Refuse, // for the program's own files: never written through a link
    };
    enum class Pipes
    {
        WaitForReader,
        // A window must not freeze on a named pipe that nobody reads.
        NeedReader,
    };

    explicit FileWriter(const QString &path, Symlinks symlinks = Symlinks::Follow);
    // Writes to an open descriptor (standard output) in place; it stays open.
    explicit FileWriter(int descriptor);
    ~FileWriter() override;
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    void setPipes(Pipes pipes) { m_pipes = pipes; }
    // For a file that only shows what is kept elsewhere (the program's own page): a crash loses
    // nothing that a sync before the rename would keep.
    void setNoSync() { m_sync = false; }
    // Refuses to write the file that path names now, under any of its names: the text a page is
    // made from must never be overwritten by it.
    void protectFile(const QString &path);
    // Where the path names the file that descriptor has open, that file is written through the
    // descriptor in place, as whoever opened it asked: a shell's appending redirection keeps what
    // the file held.
    void shareOpenFile(int descriptor) { m_shared = descriptor; }

    // Opens the way to the file; nothing there changes until commit().
    WriteResult start();
    // Puts the written bytes in place; any failed write fails it and leaves the file unchanged
    // where it can be replaced.
    WriteResult commit();
    // Drops what was written; a new file beside the target is removed.
    void cancel();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    enum class Road
    {
        None,
        Replace, // a new file beside, renamed over the target
        InPlace, // a device, a pipe or a descriptor
        Direct,  // a regular file that cannot be replaced, written whole at the end
    };

    WriteResult fail(const QString &reason);
    WriteResult failWithErrno(int error);
    WriteResult openReplacement(const QString &target, bool existing, unsigned mode);
    // The Replace road through descriptor, a new file beside target (named temporary, or unnamed
    // when temporary is empty) with target's permission bits.
    WriteResult replaceThrough(int descriptor, const QString &temporary, const QString &target,
                               unsigned mode);
    WriteResult openInPlace(const QString &target, bool fifo);
    // The InPlace road on the open m_descriptor.
    WriteResult beginInPlace();
    // Gives the complete unnamed file of the Replace road a name beside the target.
    WriteResult nameUnnamedFile();
    WriteResult writeDirect();
    bool writeAll(const char *data, qint64 size);
    void closeDescriptor();

    QString m_path;
    Symlinks m_symlinks = Symlinks::Follow;
    Pipes m_pipes = Pipes::WaitForReader;
    std::vector<std::pair<quint64, quint64>> m_protected; // device and inode
    Road m_road = Road::None;
    int m_descriptor = -1;
    int m_shared = -1;
    bool m_ownsDescriptor = true;
    bool m_regular = false;
    bool m_sync = true;
    // user and group of the file replaced; none for a new name
    std::optional<std::pair<quint32, quint32>> m_owner;
    QString m_target;    // the name that is replaced
    QString m_temporary; // the new file beside it
    QByteArray m_whole;  // the page for the direct road
    QString m_error;     // the first failed write's reason
#ifndef Q_OS_UNIX
    std::unique_ptr<QSaveFile> m_saveFile; // elsewhere Qt's own replacement does the work
#endif
};

} // namespace Quenvar
