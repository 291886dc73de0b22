#pragma once

#include "core/pagesettings.h"
#include "core/wordsource.h"
#include "core/writeresult.h"

#include <QString>

namespace Quenvar {

class FileWriter;

// Writes the program's own page to path through FileWriter, never through a symbolic link.
WriteResult writePageFile(const QString &path, const WordSource &words,
                          const PageSettings &settings);

// Writes the page into file, started here and committed once every byte is written.
WriteResult writePage(FileWriter &file, const WordSource &words, const PageSettings &settings);

} // namespace Quenvar
