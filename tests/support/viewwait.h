#pragma once

#include <QString>
#include <QVariant>

QT_BEGIN_NAMESPACE
class QSignalSpy;
class QUrl;
class QWebEngineView;
QT_END_NAMESPACE

// Waits on the web view by its own signals and answers, never by the clock: each wait ends with
// what it waited for, or after ViewTimeoutMs as a failure that says what did not come, so a view
// that hangs fails the test instead of holding it.

inline constexpr int ViewTimeoutMs = 20000;

// Waits for the next load that loaded spies on (a QWebEngineView::loadFinished spy), unless one
// has already ended; false, with a warning, when none ends in time.
bool waitForLoad(QSignalSpy &loaded);

// Waits until the view has loaded the page at url; loaded spies on its loadFinished.
bool waitForPage(QSignalSpy &loaded, QWebEngineView &view, const QUrl &url);

// Waits until the view shows a page of the given title; titled spies on its titleChanged.
bool waitForTitle(QSignalSpy &titled, QWebEngineView &view, const QString &title);

// The text the page shows, trimmed. A page that does not answer fails the running test.
QString shownText(QWebEngineView &view);

// The markup of the page as it is now, scripts' changes included. A page that does not answer
// fails the running test.
QString shownHtml(QWebEngineView &view);

// Runs a script in the program's own world and gives its result. A page that does not answer
// fails the running test.
QVariant runInApplicationWorld(QWebEngineView &view, const QString &script);
