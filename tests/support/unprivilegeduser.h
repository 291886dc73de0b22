#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace Quenvar {

// Runs programs as a user whom permission bits bind, which root is not: the current user when that
// is not root, otherwise the system user quenvar-test, created when missing and then removed again
// when the last test program using it ends.
class UnprivilegedUser
{
public:
    struct Run
    {
        int exitCode = -1; // -1: the program did not start or did not end normally
        QByteArray out;
        QByteArray err;
    };

    // What starts a program as the user, for a test that talks with it while it runs.
    struct Command
    {
        QString program;
        QStringList arguments;
        QProcessEnvironment environment;
    };

    UnprivilegedUser();

    // Whether run() works; when not, why (for QSKIP).
    bool isAvailable() const { return m_unavailable.isEmpty(); }
    QString whyUnavailable() const { return m_unavailable; }

    Run run(const QString &program, const QStringList &arguments,
            const QString &workingDirectory = QString()) const;
    Command command(const QString &program, const QStringList &arguments) const;

    // Lets every user list and enter folder (a QTemporaryDir is for its owner alone); its
    // content keeps its own permissions.
    static bool letIn(const QString &folder);

private:
    QStringList m_prefix; // the command that runs the program as the user
    QString m_unavailable;
};

} // namespace Quenvar
