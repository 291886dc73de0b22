#include "form2.h"

#include "dialogs/filechooser.h"
#include "dialogs/messageboxes.h"
#include "files/resultsaving.h"
#include "files/temporarypage.h"
#include "menubarstyle.h"
#include "sizedicon.h"
#include "twips.h"
#include "windowplacement.h"

#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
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
    // That also stops a link on the page from opening a local file; the user's click opens it as
    // this window's own navigation instead.
    connect(Web1->page(), &QWebEnginePage::navigationRequested, this,
            [this](QWebEngineNavigationRequest &request) {
                if (request.navigationType() != QWebEngineNavigationRequest::LinkClickedNavigation
                    || !request.isMainFrame() || !request.url().isLocalFile()) {
                    return;
                }
                request.reject();
                Web1->load(request.url());
            });
    // There is no second browser window: a link with a target opens here, where Back still works.
    connect(Web1->page(), &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest &request) { Web1->load(request.requestedUrl()); });
    Web1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Web1, &QWidget::customContextMenuRequested, this, &Form2::showContextMenu);

    resize(twips(7230), twips(4455) + menuBar()->sizeHint().height());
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
