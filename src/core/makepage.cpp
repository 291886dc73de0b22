/*
 * Writes the page of words to pagePath by handing them to writePageFile and returns its result.
 */
#include "makepage.h"

#include "pagefile.h"
#include "wordsource.h"

namespace Quenvar {

WriteResult MakePage(const QStringList &words, const PageSettings &settings,
                     const QString &pagePath)
{
    return writePageFile(pagePath, WordListSource(words), settings);
}

} // namespace Quenvar
