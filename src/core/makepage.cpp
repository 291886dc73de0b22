#include "makepage.h"

#include "files/pagefile.h"
#include "pageviewer.h"
#include "wordsource.h"

namespace Quenvar {

WriteResult MakePage(const QStringList &words, const PageSettings &settings,
                     const QString &pagePath, PageViewer &viewer)
{
    const WriteResult result = writePageFile(pagePath, WordListSource(words), settings);
    if (!result.ok())
        return result;
    viewer.navigate(pagePath);
    viewer.show();
    return result;
}

} // namespace Quenvar
