#include "pagefile.h"

#include "pagewriter.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace Quenvar {

WriteResult writePageFile(const QString &path, const WordSource &words,
                          const PageSettings &settings)
{
    QSaveFile file(path);
    // In a folder the user may not write, nothing can be made beside a writable file: it is
    // written in place there, and only there.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return WriteResult::failure(file.errorString());
    PageWriter writer(settings);
    if (!writer.write(words, file)) {
        file.cancelWriting();
        return WriteResult::failure(writer.errorString());
    }
    if (!file.commit())
        return WriteResult::failure(file.errorString());
    return {};
}

} // namespace Quenvar
