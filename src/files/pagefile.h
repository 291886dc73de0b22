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
// The same for the words of a text in the system encoding, composed as writePageInParts does.
WriteResult writePageFile(const QString &path, const EncodedTextWordSource &words,
                          const PageSettings &settings);

// Writes the page into file, started here and committed once every byte is written. Given parts
// and workers, the page is composed as PageWriter::write does with them.
WriteResult writePage(FileWriter &file, const WordSource &words, const PageSettings &settings,
                      const std::vector<const WordSource *> &parts = {}, int workers = 0);

// writePage with the text's page composed in parts by a worker thread per core (up to four) while
// this thread writes them in order.
WriteResult writePageInParts(FileWriter &file, const EncodedTextWordSource &words,
                             const PageSettings &settings);

} // namespace Quenvar
