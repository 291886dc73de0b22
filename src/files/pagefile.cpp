#include "pagefile.h"

#include "core/pagewriter.h"
#include "filewriter.h"

#include <thread>

namespace Quenvar {

namespace {

// A larger text's page is composed in parts of about this many bytes of text by worker threads
// while this thread writes them in order. A part's page, about five times this size, stays in
// the processor's cache from composing to writing: parts of 500 KB took half as much CPU time
// again as these (measured on two cores), and they keep the workers evenly busy to the end.
constexpr qsizetype PartBytes = 50 * 1000;

// One worker per core, but no more than writing in order can use: each part held ahead costs
// memory.
constexpr unsigned MaxWorkers = 4;

int pageWorkers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? int(qMin(cores, MaxWorkers)) : 0;
}

} // namespace

WriteResult writePageFile(const QString &path, const WordSource &words,
                          const PageSettings &settings)
{
    FileWriter file(path, FileWriter::Symlinks::Refuse);
    file.setNoSync();
    return writePage(file, words, settings);
}

WriteResult writePageFile(const QString &path, const EncodedTextWordSource &words,
                          const PageSettings &settings)
{
    FileWriter file(path, FileWriter::Symlinks::Refuse);
    file.setNoSync();
    return writePageInParts(file, words, settings);
}

WriteResult writePageInParts(FileWriter &file, const EncodedTextWordSource &words,
                             const PageSettings &settings)
{
    const int workers = pageWorkers();
    const std::vector<EncodedTextWordSource> parts =
        workers > 0 ? words.parts(PartBytes) : std::vector<EncodedTextWordSource>{};
    std::vector<const WordSource *> partSources;
    for (const EncodedTextWordSource &part : parts)
        partSources.push_back(&part);
    return writePage(file, words, settings, partSources, workers);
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
