#include "localfileguard.h"

#include <QFileInfo>
#include <QUrl>

namespace Quenvar {

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!mayRead(info.requestUrl()))
        info.block(true);
}

bool LocalFileGuard::mayRead(const QUrl &url)
{
    if (!url.isLocalFile())
        return true;
    // Follows links; what is missing is left to the view, which reports it.
    const QFileInfo file(url.toLocalFile());
    return !file.exists() || file.isFile() || file.isDir();
}

} // namespace Quenvar
