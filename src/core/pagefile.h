#pragma once

#include "pagesettings.h"
#include "wordsource.h"
#include "writeresult.h"

#include <QString>

namespace Quenvar {

// Writes the page to a new file beside path and renames it into place when complete, so that a
// failed write never leaves half a page or harms the file that was there. Only where no file can be
// made beside it (a folder the user may not write) is a writable file at path written in place.
WriteResult writePageFile(const QString &path, const WordSource &words,
                          const PageSettings &settings);

} // namespace Quenvar
