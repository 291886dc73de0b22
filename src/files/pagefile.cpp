#include "pagefile.h"

#include "core/pagewriter.h"
#include "filewriter.h"

namespace Quenvar {

WriteResult writePageFile(const QString &path, const WordSource &words,
                          const PageSettings &settings)
{
    FileWriter file(path, FileWriter::Symlinks::Refuse);
    file.setNoSync();
    return writePage(file, words, settings);
}

WriteResult writePage(FileWriter &file, const WordSource &words, const PageSettings &settings,
                      const std::vector<const WordSource *> &parts, int workers)
{
    const WriteResult started = file.start();
    if (!started.ok())
        return started;
    const WriteResult written = PageWriter(settings).write(words, parts, workers, file);
    if (!written.ok()) {
        file.cancel();
        return written;
    }
    return file.commit();
}

} // namespace Quenvar
