#pragma once

#include "core/pagesettings.h"
#include "core/writeresult.h"

#include <QString>
#include <QStringList>

namespace Quenvar {

// Writes the page of words to pagePath. The caller shows the page once it is written; a page that
// cannot be written is not to be shown: the result says why.
WriteResult MakePage(const QStringList &words, const PageSettings &settings,
                     const QString &pagePath);

// Writes the page of the words SplitWords(text, divider) gives to pagePath, as the command line
// writes a file's page where it can: from the text's bytes, in parts on every core.
WriteResult MakePage(const QString &text, const QString &divider, const PageSettings &settings,
                     const QString &pagePath);

} // namespace Quenvar
