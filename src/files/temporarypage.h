#pragma once

#include "core/writeresult.h"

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
    TemporaryPage(const TemporaryPage &) = delete;
    TemporaryPage &operator=(const TemporaryPage &) = delete;

    QString path() const { return m_path; }

    // The folder the page goes to: programFolder when it can be written, otherwise userFolder.
    static QString chooseFolder(const QString &programFolder, const QString &userFolder);

    // Whether this instance holds the page's lock, and so may write and delete the page.
    bool isHeld() const;
    // Whether the page may be written; when not, why.
    WriteResult check() const;

    // Deletes the page, once this instance holds its lock: every road out of the program comes
    // here. A page that is missing or cannot be deleted is left as it is; the lock stays held
    // until the end, so that no other instance takes the name meanwhile.
    void remove();

private:
    static void removePagesOfEndedOwners(const QDir &folder);

    QString m_path;
    QString m_problem; // why no page may be written, when none may
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace Quenvar
