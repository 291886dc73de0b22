#include "makepage.h"

#include "core/wordsource.h"
#include "pagefile.h"

namespace Quenvar {

WriteResult MakePage(const QStringList &words, const PageSettings &settings,
                     const QString &pagePath)
{
    return writePageFile(pagePath, WordListSource(words), settings);
}

} // namespace Quenvar
