#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Quenvar {

// What the desktop program's command line asks for: a text file to start with, or only the help
// or the version.
class CommandLine
{
public:
    enum class Action
    {
        Start,
        Help,
        Version,
        UsageError,
    };

    // Reads arguments, the program's name first, as QCoreApplication::arguments() gives them.
    explicit CommandLine(const QStringList &arguments);

    // Answers --help and --version before the windows' application object exists, so that they
    // need no display; gives the exit code then. Anything else, mistakes included, waits for
    // the application object, which takes its own options out of the arguments first.
    static std::optional<int> answerEarly(int argc, char *argv[]);

    Action action() const { return m_action; }
    // Absolute; empty when none is given.
    const QString &file() const { return m_file; }
    const QString &helpText() const { return m_helpText; }
    const QString &error() const { return m_error; }

    // Prints the help, the version or the mistake and gives the exit code; nothing to start.
    std::optional<int> answer() const;

private:
    Action m_action = Action::Start;
    QString m_file;
    QString m_helpText;
    QString m_error;
};

} // namespace Quenvar
