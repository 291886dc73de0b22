#pragma once

#include "clioptions.h"

#include <QString>

namespace Quenvar {

// Exit statuses of quenvar-cli.
enum CliExitStatus
{
    ExitOk = 0,
    ExitFailure = 1, // a file could not be read, decoded or written
    ExitUsage = 2,
};

// Reads the text, writes the page and reports failures on standard error.
int runCli(const CliOptions &options);

} // namespace Quenvar
