#pragma once

#include "core/writeresult.h"

#include <QString>

namespace Quenvar {

// False only when the path, or a folder on it, does not exist; true for an existing file, a
// folder, or a path that cannot be read.
bool FileExists(const QString &path);

// Copies the page at source to target through a new file beside target, renamed over it when
// complete, so that an existing target survives a failed copy whole. Only where no file can be made
// beside it (a folder the user may not write) is a writable target written in place.
WriteResult copyPage(const QString &source, const QString &target);

} // namespace Quenvar
