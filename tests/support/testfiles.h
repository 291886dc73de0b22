#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QTemporaryDir;
QT_END_NAMESPACE

// Every byte of a file; empty when it cannot be read.
QByteArray readBytes(const QString &path);

// Writes a file whole; false when that failed.
bool writeBytes(const QString &path, const QByteArray &bytes);

// Writes a file of that name in folder and gives its path.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes);

// Every name in a folder, hidden ones too, so that a stray temporary file shows.
QStringList folderEntries(const QString &path);

// Makes a file an hour old, older than any time after which a lock counts as given up.
bool makeHourOld(const QString &path);
