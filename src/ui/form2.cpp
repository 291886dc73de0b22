#include "form2.h"

#include "dialogs/filechooser.h"
#include "dialogs/messageboxes.h"
#include "files/resultsaving.h"
#include "files/temporarypage.h"
#include "localfileguard.h"
#include "menubarstyle.h"
#include "sizedicon.h"
#include "twips.h"
#include "windowplacement.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

namespace Quenvar {

Form2::Form2(FileChooser &fileChooser, MessageBoxes &messages, const TemporaryPage &page)
    : m_fileChooser(fileChooser)
    , m_messages(messages)
    , m_page(page)
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Resultat"));
    setWindowIcon(sizedIcon(QStringLiteral("result")));

    menuBar()->setNativeMenuBar(false);
    new MenuBarStyle(*menuBar());
    mnuSave = menuBar()->addAction(QStringLiteral("Save"));
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    connect(mnuSave, &QAction::triggered, this, &Form2::save);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    Web1 = new QWebEngineView(client);
    Web1->setObjectName(QStringLiteral("Web1"));
    Web1->setAccessibleName(QStringLiteral("Page"));
    Web1->setGeometry(twipsRect(0, 0, 7215, 4455));
    // A pattern or a word may hold a script, from a file someone sent; a page of links needs none,
    // and no page shown here may read other local files. The program's own scripts run in the
    // application world, which this does not stop.
    QWebEngineSettings *settings = Web1->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // A FIFO or a device would hold the engine, and the program's end with it, for ever.
    Web1->page()->setUrlRequestInterceptor(new LocalFileGuard(Web1->page()));
    // Stopping local files from reading each other also stops a link on the page from opening
    // one; the user's click opens it as this window's own navigation instead.
    connect(Web1->page(), &QWebEnginePage::navigationRequested, this,
            [this](QWebEngineNavigationRequest &request) {
                const QUrl url = request.url();
                if (!shownInView(url)) {
                    // The view would hand it to the desktop, which starts a program for it.
                    request.reject();
                    if (request.navigationType()
                        == QWebEngineNavigationRequest::LinkClickedNavigation)
                        askToOpenElsewhere(url);
                    return;
                }
                if (request.navigationType() != QWebEngineNavigationRequest::LinkClickedNavigation
                    || !request.isMainFrame() || !url.isLocalFile()) {
                    return;
                }
                request.reject();
                // A load that fails right after the rejected one is at times reported as
                // stopped, and would leave the view blank: what is plainly not there is told at
                // once.
                const QFileInfo file(url.toLocalFile());
                if (!file.exists())
                    showMessage(url, noSuchFile());
                else if (!LocalFileGuard::mayRead(url))
                    showMessage(url, notRegular());
                else
                    Web1->load(url);
            });
    // There is no second browser window: a link with a target opens here, where Back still works.
    connect(Web1->page(), &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest &request) {
                const QUrl url = request.requestedUrl();
                if (shownInView(url))
                    Web1->load(url);
                else if (request.isUserInitiated())
                    askToOpenElsewhere(url);
            });
    // The engine's own error page needs scripts, which are off: it would stay blank.
    connect(Web1->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                    m_shownIndex = Web1->history()->currentItemIndex();
                else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                    showFailure(info);
            });
    Web1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Web1, &QWidget::customContextMenuRequested, this, &Form2::showContextMenu);

    // The browser's keys, wherever the focus is in this window; F10 as in the main window.
    const auto addShortcut = [this](const QKeySequence &keys, auto slot) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    addShortcut(QKeySequence(Qt::Key_F10), [this] { MenuBarStyle::toggleKeyboardFocus(*this); });
    addShortcut(QKeySequence(Qt::AltModifier | Qt::Key_Left), [this] { Web1->back(); });
    addShortcut(QKeySequence(Qt::AltModifier | Qt::Key_Right), [this] { Web1->forward(); });

    resize(twips(7230), twips(4455) + menuBar()->sizeHint().height());
}

bool Form2::shownInView(const QUrl &url)
{
    static const QStringList schemes = {QStringLiteral("file"),  QStringLiteral("http"),
                                        QStringLiteral("https"), QStringLiteral("about"),
                                        QStringLiteral("data"),  QStringLiteral("blob")};
    return schemes.contains(url.scheme(), Qt::CaseInsensitive);
}

void Form2::askToOpenElsewhere(const QUrl &url)
{
    const QString address = url.toDisplayString();
    if (m_messages.criticalYesNo(this, QStringLiteral("Quenvar"),
                                 QStringLiteral("This link is not shown here but handed to "
                                                "another program:\r\n%1\r\nOpen it?")
                                     .arg(address))) {
        QDesktopServices::openUrl(url);
    }
}

void Form2::showFailure(const QWebEngineLoadingInfo &info)
{
    // A load the user or the window stopped, and the server's own error pages, need no word.
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
        || info.url().scheme() == u"data") {
        return;
    }
    QString reason;
    switch (info.errorCode()) {
    case -3: // aborted: replaced by another load
        return;
    case -6:
        reason = noSuchFile();
        break;
    case -20: // stopped by LocalFileGuard
        reason = notRegular();
        break;
    default:
        reason = info.errorString();
        break;
    }
    // The failed address stays in the history before its message: coming back to it from the
    // message goes on to the page before, and coming forward to it goes on to the message.
    QWebEngineHistory *history = Web1->history();
    const int failed = history->currentItemIndex();
    const int cameFrom = m_shownIndex;
    if (cameFrom > failed && failed > 0) {
        history->goToItem(history->itemAt(failed - 1));
        return;
    }
    if (cameFrom < failed && failed + 1 < history->count()
        && history->itemAt(failed + 1).url().scheme() == u"data") {
        history->goToItem(history->itemAt(failed + 1));
        return;
    }
    showMessage(info.url(), reason);
}

QString Form2::noSuchFile()
{
    return QStringLiteral("There is no such file.");
}

QString Form2::notRegular()
{
    return QStringLiteral("It is not a regular file, and reading it might never end.");
}

void Form2::showMessage(const QUrl &url, const QString &reason)
{
    const QString address = url.toDisplayString(QUrl::PreferLocalFile);
    // Shown in place of the failed page, so that Back returns to the page before it.
    Web1->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                 "<title>Not shown</title></head><body>"
                                 "<h1>The link could not be shown</h1><p>%1</p><p>%2</p>"
                                 "<p>Back (Alt+Left) returns to the page.</p></body></html>")
                      .arg(address.toHtmlEscaped(), reason.toHtmlEscaped()),
                  url);
}

void Form2::backUnlessEditing()
{
    // The page takes Backspace in a text field; the view tells no one whether it did.
    static const QString editing = QStringLiteral(
        "(() => { const e = document.activeElement; return !!e && (e.isContentEditable"
        " || ['INPUT', 'TEXTAREA', 'SELECT'].includes(e.tagName)); })()");
    QPointer<QWebEngineView> view = Web1;
    Web1->page()->runJavaScript(editing, QWebEngineScript::ApplicationWorld,
                                [view](const QVariant &result) {
                                    if (view && !result.toBool())
                                        view->back();
                                });
}

void Form2::navigate(const QString &pagePath)
{
    Web1->load(QUrl::fromLocalFile(pagePath));
}

void Form2::showContextMenu(const QPoint &position)
{
    QMenu *menu = Web1->createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QWebEnginePage *page = Web1->page();
    // This program has no tabs, downloads or further windows, which the inspector and the source
    // view would need (shown here, the source would replace the page in the history, and Back
    // with it); a click opens a link.
    for (auto kind : {QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewWindow,
                      QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::DownloadImageToDisk,
                      QWebEnginePage::DownloadMediaToDisk, QWebEnginePage::InspectElement,
                      QWebEnginePage::ViewSource}) {
        menu->removeAction(page->action(kind));
    }
    // Saving the page is this window's Save.
    QAction *standardSave = page->action(QWebEnginePage::SavePage);
    if (menu->actions().contains(standardSave)) {
        auto *ownSave = new QAction(standardSave->text(), menu);
        connect(ownSave, &QAction::triggered, this, &Form2::save);
        menu->insertAction(standardSave, ownSave);
        menu->removeAction(standardSave);
    }
    menu->popup(Web1->mapToGlobal(position));
}

bool Form2::event(QEvent *event)
{
    // Every key the page gets comes here first as a shortcut check; the key still goes to it.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        QWidget *focus = QApplication::focusWidget();
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier && focus
            && (focus == Web1 || Web1->isAncestorOf(focus) || focus == Web1->focusProxy())) {
            backUnlessEditing();
        }
    }

    const bool handled = QMainWindow::event(event);
    // The frame's size comes with a resize, but on some window systems only later, when the
    // window is shown or moved into its frame.
    switch (event->type()) {
    case QEvent::Show:
        // Under Wayland the toolkit draws the frame itself and adds it after the window is
        // shown, with neither a resize nor a move: only an expose follows.
        if (QWindow *window = windowHandle())
            window->installEventFilter(this);
        applySizingRule();
        break;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::WindowStateChange:
        applySizingRule();
        break;
    default:
        break;
    }
    return handled;
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{

    if (event->type() == QEvent::Expose && watched == windowHandle())
        applySizingRule();
    return QMainWindow::eventFilter(watched, event);
}

void Form2::applySizingRule()
{
    // The view follows the outer size less a fixed margin, but never grows past the area below
    // the menu bar, whose size depends on this platform's frame metrics. The frame is counted at
    // its size at scale 1, so that the strip around the view is alike at any scale factor.
    const QSize outer = geometry().marginsAdded(unscaledFrameMargins(*this)).size();
    const QRect area = centralWidget()->rect();
    const int width = outer.width() - twips(120);
    const int height = outer.height() - twips(720);
    QSize size = Web1->size();
    if (width >= 0)
        size.setWidth(qMin(width, area.width()));
    if (height >= 0)
        size.setHeight(qMin(height, area.height()));
    Web1->resize(size);
}

void Form2::save()
{
    const std::optional<QString> path = m_fileChooser.ChooseFile(
        FileDialogRequest::Kind::Save, this, QStringLiteral("Save"), saveFilters());
    if (!path)
        return;
    if (FileExists(*path)
        && !m_messages.criticalYesNo(
            this, QStringLiteral("Quenvar"),
            QStringLiteral("Such file already exists.\r\nTo replace it?"))) {
        return;
    }
    const WriteResult result = copyPage(m_page.path(), *path);
    if (!result.ok()) {
        m_messages.critical(this, QStringLiteral("Error"),
                            QStringLiteral("The page was not saved to %1:\r\n%2")
                                .arg(QDir::toNativeSeparators(*path), result.error));
    }
}

} // namespace Quenvar
