#pragma once

#include "pagesettings.h"
#include "writeresult.h"

#include <QString>
#include <QStringList>

namespace Quenvar {

class PageViewer;

// Writes the page of words to pagePath, then asks viewer to navigate to it and to show itself.
// A page that cannot be written is not handed on: the result says why.
WriteResult MakePage(const QStringList &words, const PageSettings &settings,
                     const QString &pagePath, PageViewer &viewer);

} // namespace Quenvar
