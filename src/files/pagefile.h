#pragma once

#include "core/pagesettings.h"
#include "core/wordsource.h"
#include "core/writeresult.h"

#include <QString>

#include <vector>

namespace Quenvar {

class FileWriter;

// Writes the program's own page to path through FileWriter, never through a symbolic link, and
// without syncing it: it is a view of the text, made again by the next Run.
WriteResult writePageFile(const QString &path, const WordSource &words,
                          const PageSettings &settings);

// Writes the page into file, started here and committed once every byte is written. Given parts
// and workers, the page is composed as PageWriter::write does with them.
WriteResult writePage(FileWriter &file, const WordSource &words, const PageSettings &settings,
                      const std::vector<const WordSource *> &parts = {}, int workers = 0);

} // namespace Quenvar
