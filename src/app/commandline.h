#pragma once

#include "core/programarguments.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Quenvar {

// What the desktop program's command line asks for: a text file to start with, or only the help
// or the version.
class CommandLine
{
public:
    using Action = CommandLineAction;

    // Reads arguments, the program's name first, as programArguments() gives them. The toolkit's
    // own options are taken and left to it, so that the whole command line is answered before the
    // windows' application object exists, which needs a display.
    explicit CommandLine(const QStringList &arguments);

    Action action() const { return m_action; }
    // Absolute; empty when none is given.
    const QString &file() const { return m_file; }
    const QString &helpText() const { return m_helpText; }
    const QString &error() const { return m_error; }

    // Prints the help, the version or the mistake and gives the exit code; nothing to start.
    std::optional<int> answer() const;

private:
    Action m_action = Action::Run;
    QString m_file;
    QString m_helpText;
    QString m_error;
};

} // namespace Quenvar
