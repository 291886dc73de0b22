#pragma once

#include "core/pagesettings.h"
#include "core/programarguments.h"
#include "core/splitwords.h"

#include <QString>
#include <QStringList>

namespace Quenvar {

// What the command line asks for.
struct CliOptions
{
    using Action = CommandLineAction;

    Action action = Action::Run;
    QString usageError; // with Action::UsageError
    QString helpText;   // the usage, for --help and after a usage error

    QString inputPath;   // empty or "-": standard input
    QString outputPath;  // empty: standard output ("-" on the command line)
    QString patternPath; // with --pattern-file
    QString divider = dividerFor(DividerChoice::Enter, {});
    PageSettings settings;
};

// Reads arguments, the program name first, as programArguments() gives them.
CliOptions parseCliOptions(const QStringList &arguments);

} // namespace Quenvar
