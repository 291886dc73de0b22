#pragma once

#include <QString>

// Files that are not regular files, and a small disk to fill, made in a test's own folder so that
// a fault never reaches the system's own devices.

// Makes a named pipe at path; false when that failed.
bool makeFifo(const QString &path);

// Whether the process may make device nodes and mount file systems; when not, why (for QSKIP).
QString whyNoDevices();

// Makes a character device node at path (1,3 is a null device, 1,7 a full one); needs root.
bool makeCharDevice(const QString &path, unsigned major, unsigned minor);

bool isFifo(const QString &path);
bool isCharDevice(const QString &path);

// The read end of a named pipe, opened before a writer comes and with a writer of its own held
// until everything has been written, so that neither side waits for the other: a page smaller
// than the pipe's buffer is taken whole.
class FifoReader
{
public:
    explicit FifoReader(const QString &path);
    ~FifoReader();
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;

    bool isOpen() const { return m_read >= 0 && m_write >= 0; }
    // Lets go of its own writer and gives everything written so far.
    QByteArray readAll();

private:
    int m_read = -1;
    int m_write = -1;
};

// A file system of a given size mounted on an empty folder for the life of the object, and a way
// to fill it. Needs root.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes, const QString &mode = QStringLiteral("700"));
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Fills the disk with a file of its own until only about free bytes are left.
    bool fill(qint64 free);

private:
    QString m_folder;
    QString m_error;
};
