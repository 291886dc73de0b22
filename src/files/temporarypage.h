#pragma once

#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QLockFile;
QT_END_NAMESPACE

namespace Quenvar {

// Where this instance of the program writes its page: "temp.html" in the program's folder, or in
// the user's own folder when the program's folder cannot be written (an installed program). A
// lock beside the page keeps a second instance from overwriting or deleting the first one's
// page: it takes a page name of its own.
class TemporaryPage
{
public:
    TemporaryPage(const QString &programFolder, const QString &userFolder);
    ~TemporaryPage();

    QString path() const { return m_path; }

    // The folder the page goes to: programFolder when it can be written, otherwise userFolder.
    static QString chooseFolder(const QString &programFolder, const QString &userFolder);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace Quenvar
