#include "filefilter.h"

namespace Quenvar {

QString encodeFilterList(const FileFilterList &filters)
{
    QString encoded;
    for (const FileFilter &filter : filters) {
        encoded += filter.description + QChar(0);
        encoded += filter.pattern + QChar(0);
    }
    return encoded;
}

} // namespace Quenvar
