#include "viewwait.h"

#include <QEventLoop>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <functional>
#include <memory>

namespace {

// Starts an asynchronous request and waits for its answer. The answer may still come after a
// timeout, when this frame is gone: it then lands in the shared state, not on the stack.
QVariant awaitAnswer(const char *what,
                     const std::function<void(std::function<void(const QVariant &)>)> &request)
{
    struct State
    {
        QVariant value;
        bool answered = false;
        QPointer<QEventLoop> loop;
    };
    const auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    request([state](const QVariant &value) {
        state->value = value;
        state->answered = true;
        if (state->loop)
            state->loop->quit();
    });
    if (!state->answered) {
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(ViewTimeoutMs);
        loop.exec();
    }
    if (!state->answered) {
        QTest::qFail(qPrintable(QStringLiteral("The page gave no %1 within %2 ms")
                                    .arg(QLatin1StringView(what))
                                    .arg(ViewTimeoutMs)),
                     __FILE__, __LINE__);
    }
    return state->value;
}

} // namespace

bool waitForLoad(QSignalSpy &loaded)
{
    if (!loaded.isEmpty() || loaded.wait(ViewTimeoutMs))
        return true;
    qWarning("The web view finished no load within %d ms", ViewTimeoutMs);
    return false;
}

bool waitForPage(QSignalSpy &loaded, QWebEngineView &view, const QUrl &url)
{
    // Loads of other pages may end first: the page stopped, or a message in its place.
    for (int i = 0; i < 5; ++i) {
        if (!waitForLoad(loaded))
            return false;
        if (loaded.takeFirst().at(0).toBool() && view.url() == url)
            return true;
    }
    qWarning("The web view did not load %s", qPrintable(url.toString()));
    return false;
}

bool waitForTitle(QSignalSpy &titled, QWebEngineView &view, const QString &title)
{
    // A link to a local file is opened by the window itself after the page's own navigation was
    // stopped, and the view then sometimes reports both as one load that failed; the new page's
    // title is the sure sign that it arrived.
    while (view.title() != title) {
        if (!titled.wait(ViewTimeoutMs)) {
            qWarning("The web view showed no page titled \"%s\" within %d ms (it shows \"%s\")",
                     qPrintable(title), ViewTimeoutMs, qPrintable(view.title()));
            return false;
        }
    }
    return true;
}

QString shownText(QWebEngineView &view)
{
    return awaitAnswer("text",
                       [&view](const std::function<void(const QVariant &)> &answer) {
                           view.page()->toPlainText(
                               [answer](const QString &text) { answer(text); });
                       })
        .toString()
        .trimmed();
}

QString shownHtml(QWebEngineView &view)
{
    return awaitAnswer("markup",
                       [&view](const std::function<void(const QVariant &)> &answer) {
                           view.page()->toHtml([answer](const QString &html) { answer(html); });
                       })
        .toString();
}

QVariant runInApplicationWorld(QWebEngineView &view, const QString &script)
{
    return awaitAnswer(
        "script result", [&view, &script](const std::function<void(const QVariant &)> &answer) {
            view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, answer);
        });
}
