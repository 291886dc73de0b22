#pragma once

#include "core/writeresult.h"

#include <QString>

namespace Quenvar {

// False only when the path, or a folder on it, does not exist; true for an existing file, a
// folder, or a path that cannot be read.
bool FileExists(const QString &path);

// Copies the page at source to target through FileWriter: an existing target survives a failed
// copy whole; a named pipe without a reader is an error rather than a wait.
WriteResult copyPage(const QString &source, const QString &target);

} // namespace Quenvar
