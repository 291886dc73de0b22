#include "pagefile.h"

#include "core/pagewriter.h"
#include "filewriter.h"

namespace Quenvar {

WriteResult writePageFile(const QString &path, const WordSource &words,
                          const PageSettings &settings)
{
    FileWriter file(path, FileWriter::Symlinks::Refuse);
    return writePage(file, words, settings);
}

WriteResult writePage(FileWriter &file, const WordSource &words, const PageSettings &settings)
{
    const WriteResult started = file.start();
    if (!started.ok())
        return started;
    PageWriter writer(settings);
    if (!writer.write(words, file)) {
        file.cancel();
        return WriteResult::failure(writer.errorString());
    }
    return file.commit();
}

} // namespace Quenvar
