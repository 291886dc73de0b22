#pragma once

#include "core/writeresult.h"

#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QDir;
class QLockFile;
QT_END_NAMESPACE

namespace Quenvar {

// Where this instance of the program writes its page, and the page's lock: "temp.html" in the
// program's folder when that folder is the user's alone (the user's own, others may not write in
// it, not where the system keeps installed programs), otherwise in the user's folder, which must be
// the user's alone too. Every page has a lock beside it ("temp.html.lock"), held while the instance
// runs: a second instance takes a page name of its own, and a start removes the pages whose lock
// names an owner that no longer runs (and a "temp.html" that no one holds).
class TemporaryPage
{
public:
    TemporaryPage(const QString &programFolder, const QString &userFolder);
    ~TemporaryPage();
    TemporaryPage(const TemporaryPage &) = delete;
    TemporaryPage &operator=(const TemporaryPage &) = delete;

    QString path() const { return m_path; }

    // The folder the page goes to: programFolder when it is the user's alone, otherwise
    // userFolder, made for the user alone when missing.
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
