#pragma once

#include "clioptions.h"
#include "core/programarguments.h"

#include <QString>

namespace Quenvar {

// Reads the text, writes the page and reports failures on standard error.
int runCli(const CliOptions &options);

} // namespace Quenvar
