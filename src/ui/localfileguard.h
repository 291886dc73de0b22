#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace Quenvar {

// Stops the web view from reading a local file that is neither a regular file nor a folder: a
// FIFO or a device may never answer, and the engine's thread that waits for it holds the program
// up when it ends. Links and the page's own images and frames alike.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // Whether the view may read the file at url; true for what is not a local file.
    static bool mayRead(const QUrl &url);
};

} // namespace Quenvar
