#pragma once

#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QDir;
class QLockFile;
QT_END_NAMESPACE

namespace Quenvar {

// Where this instance of the program writes its page: "temp.html" in the program's folder, or in
// the user's own folder when the program's folder cannot be written (an installed program). Every
// page has a lock beside it ("temp.html.lock"), held while the instance runs: a second instance
// takes a page name of its own, and a start removes the pages whose owner no longer runs.
class TemporaryPage
{
public:
    TemporaryPage(const QString &programFolder, const QString &userFolder);
    ~TemporaryPage();

    QString path() const { return m_path; }

    // The folder the page goes to: programFolder when it can be written, otherwise userFolder.
    static QString chooseFolder(const QString &programFolder, const QString &userFolder);

    // Deletes the page at path: every road out of the program comes here. A page that is missing
    // or cannot be deleted is left as it is.
    static void deletePage(const QString &path);

private:
    static void removePagesOfEndedOwners(const QDir &folder);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace Quenvar
