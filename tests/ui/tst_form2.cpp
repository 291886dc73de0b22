/*
 * GUI tests for the result window (Form2), which shows the page a Run produces in a web view. Each
 * test fills the main form through a fresh MainWindowFixture, runs it, and then drives the view
 * with the mouse, keys and context menu. init builds the fixture and cleanup destroys it, so every
 * test function and every data row starts from a new window. showPage must come first, because
 * view(), linkRect() and contextMenuAt() act on the view it leaves in the result window.
 * DesktopHandler takes over a URL scheme so a test can see what the program hands to the desktop.
 */
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "testfiles.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "viewwait.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <sys/stat.h>

using namespace Quenvar;

namespace {

// Stands for the desktop's handler of a scheme: records what the program handed to it.
class DesktopHandler : public QObject
{
    Q_OBJECT

public:
    // Registers this object for the scheme through QDesktopServices, naming the slot "open", so
    // any openUrl for that scheme reaches open() instead of the system handler.
    explicit DesktopHandler(const QString &scheme)
        : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Unregisters on destruction; as a stack object in the test, the registration ends when the
    // test returns, including early returns from a failed QVERIFY.
    ~DesktopHandler() override { QDesktopServices::unsetUrlHandler(m_scheme); }

public Q_SLOTS:
    // Re-emitted as a signal so a QSignalSpy can count the calls and read the URL.
    void open(const QUrl &url) { Q_EMIT opened(url); }

Q_SIGNALS:
    void opened(const QUrl &url);

private:
    // Kept only so the destructor can unregister the same scheme.
    QString m_scheme;
};

} // namespace

// Qt Test runs each private slot in turn, with init() before it and cleanup() after it, once for
// every row of the _data slot of the same name.
class TestForm2 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void minimisedWindowComesBack();
    void pageScriptsDoNotRun_data();
    void pageScriptsDoNotRun();
    void linkNavigates_data();
    void linkNavigates();
    void contextMenuActions();
    void failedLinkShowsMessage_data();
    void failedLinkShowsMessage();
    void otherSchemesAsk_data();
    void otherSchemesAsk();
    void keysGoBackAndForward_data();
    void keysGoBackAndForward();

private:
    // Runs with the given words and settings and waits until the result window shows the page.
    QWebEngineView *showPage(const QString &text, const QString &target = QString(),
                             const QString &pattern = QString());
    // Looked up on each call rather than cached, so it always follows the window the form holds
    // now.
    QWebEngineView *view() const { return m_->form->resultWindow().window()->webView(); }
    // Right-clicks the view at a point and gives the context menu it opens.
    QMenu *contextMenuAt(QPoint point);
    // Gives the first link's box in the page's viewport coordinates, or an empty rectangle when
    // the script result is not four numbers, for example when the page has no link.
    QRect linkRect();

    // Owns the fixture for one test; it is null between cleanup() and the next init().
    std::unique_ptr<MainWindowFixture> m_;
};

void TestForm2::init()
{
    m_ = std::make_unique<MainWindowFixture>();
    // Later mouse and key events need the form on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_->form.get()));
}

void TestForm2::cleanup()
{
    m_.reset();
}

QWebEngineView *TestForm2::showPage(const QString &text, const QString &target,
                                    const QString &pattern)
{
    // Fields are found by object name; this sets the word the Run searches for.
    m_->form->findChild<QPlainTextEdit *>(QStringLiteral("Text1"))->setPlainText(text);
    // An empty string leaves the target empty, which is the "no target" case.
    m_->form->findChild<QComboBox *>(QStringLiteral("Combo2"))->setEditText(target);
    // The pattern is switched on only when one is given; otherwise the Run uses the fixture's
    // default output.
    if (!pattern.isEmpty()) {
        m_->usePattern();
        m_->box(QStringLiteral("Text4"))->setPlainText(pattern);
    }
    // Callers treat a null view as failure.
    return m_->runAndWait();
}

QRect TestForm2::linkRect()
{
    // Script result is a JavaScript array [x, y, width, height] from getBoundingClientRect, which
    // arrives as a QVariantList.
    const QVariantList box =
        runInApplicationWorld(*view(),
                              QStringLiteral("(() => { const r = document.links[0]"
                                             ".getBoundingClientRect();"
                                             " return [r.x, r.y, r.width, r.height]; })()"))
            .toList();
    if (box.size() != 4)
        return {};
    // Rounded to whole pixels because QTest mouse events take integer points.
    return QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble())
        .toRect();
}

QMenu *TestForm2::contextMenuAt(QPoint point)
{
    // The spy exists before the press so the signal cannot be missed; it fires only while the view
    // uses Qt::CustomContextMenu.
    QSignalSpy requested(view(), &QWidget::customContextMenuRequested);
    // Input goes to the focus proxy, the child widget of the web view that takes mouse and key
    // events.
    QWidget *surface = view()->focusProxy();
    QTest::mouseMove(surface, point);
    QTest::mousePress(surface, Qt::RightButton, {}, point);
    QTest::mouseRelease(surface, Qt::RightButton, {}, point);
    // Gives up after 10 seconds, and the caller's QVERIFY then fails.
    if (!requested.wait(10000))
        return nullptr;
    // The menu is taken as the application's active popup; this is null if no QMenu is open yet.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

void TestForm2::minimisedWindowComesBack()
{
    QVERIFY(showPage(QStringLiteral("a")));
    Form2 *form2 = m_->form->resultWindow().window();
    QVERIFY(QTest::qWaitForWindowExposed(form2));
    // Offset by (40, 30) and sized 600x400 so the geometry differs from the first placement and
    // any reset would show.
    form2->setGeometry(QRect(form2->pos() + QPoint(40, 30), QSize(600, 400)));
    const QRect placed = form2->geometry();
    form2->showMinimized();
    QVERIFY(form2->isMinimized());

    QVERIFY(showPage(QStringLiteral("b")));
    // Same pointer: the second Run reuses the minimised window instead of making a new one.
    QCOMPARE(m_->form->resultWindow().window(), form2);
    QVERIFY(!form2->isMinimized());
    QVERIFY(form2->isVisible());
    QCOMPARE(form2->geometry(), placed);
}

void TestForm2::pageScriptsDoNotRun_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("hidden"); // text the page shows only when a script ran
    QTest::addColumn<int>("runs");       // a later Run's page may be shown in another page

    // Each script would have done its work before the page finished loading.
    QTest::newRow("inline script")
        << QStringLiteral("<script>document.title='ran';"
                          "document.body.append('r'+'an')</script>*href*")
        << QStringLiteral("ran") << 1;
    QTest::newRow("inline script, second Run")
        << QStringLiteral("<script>document.title='ran';"
                          "document.body.append('r'+'an')</script>*href*")
        << QStringLiteral("ran") << 2;
    QTest::newRow("event handler attribute")
        << QStringLiteral("<img src=\"missing.png\" onerror=\"document.title='ran';"
                          " document.body.append('r'+'an')\">*href*")
        << QStringLiteral("ran") << 1;
    // A synchronous request for secret.txt; its content would appear in the page only if the local
    // read succeeded.
    QTest::newRow("local file read")
        << QStringLiteral("<script>const r = new XMLHttpRequest(); r.open('GET', 'secret.txt',"
                          " false); r.send(); document.title = 'ran';"
                          " document.write(r.responseText)</script>*href*")
        << QStringLiteral("s3cr3t") << 1;
    QTest::newRow("local file read, third Run")
        << QStringLiteral("<script>const r = new XMLHttpRequest(); r.open('GET', 'secret.txt',"
                          " false); r.send(); document.title = 'ran';"
                          " document.write(r.responseText)</script>*href*")
        << QStringLiteral("s3cr3t") << 3;
}

void TestForm2::pageScriptsDoNotRun()
{
    QFETCH(QString, pattern);
    QFETCH(QString, hidden);
    QFETCH(int, runs);
    // Written so that a successful read would have content to reveal.
    m_->writeFile(QStringLiteral("secret.txt"), "s3cr3t");

    QWebEngineView *web = nullptr;
    // Repeated Runs cover the later pages the "runs" column speaks of; only the last view is
    // checked.
    for (int run = 0; run < runs; ++run) {
        web = showPage(QStringLiteral("word"), QString(), pattern);
        QVERIFY(web);
    }
    // The view must still show the Run's own file and not a page written or loaded by a script.
    QCOMPARE(web->url(), QUrl::fromLocalFile(m_->pagePath()));
    const QString html = shownHtml(*web);
    // The title stays Quenvar; a script that ran would have set it to "ran".
    QVERIFY2(html.contains(u"<title>Quenvar</title>"), qPrintable(html));
    const QString text = shownText(*web);
    QVERIFY2(!text.contains(hidden), qPrintable(text));
    // The word must be present, proving the page itself loaded while the hidden text is absent.
    QVERIFY2(text.contains(u"word"), qPrintable(text));
}

void TestForm2::linkNavigates_data()
{
    // Target is the Combo2 value given to showPage; every row expects the same view to follow the
    // link.
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("runs");
    QTest::newRow("no target") << QString() << 1;
    QTest::newRow("_blank") << QStringLiteral("_blank") << 1;
    QTest::newRow("named frame") << QStringLiteral("elsewhere") << 1;
    QTest::newRow("no target, second Run") << QString() << 2;
    QTest::newRow("_blank, third Run") << QStringLiteral("_blank") << 3;
}

void TestForm2::linkNavigates()
{
    QFETCH(QString, target);
    QFETCH(int, runs);
    // writeFile returns the full path, which is compared with the view's URL after the click.
    const QString next =
        m_->writeFile(QStringLiteral("next.html"), "<title>next</title><p>arrived</p>");
    QWebEngineView *web = nullptr;
    for (int run = 0; run < runs; ++run) {
        web = showPage(QStringLiteral("next"), target);
        QVERIFY(web);
    }
    QCOMPARE(web->url(), QUrl::fromLocalFile(m_->pagePath()));
    const QRect link = linkRect();
    QVERIFY(!link.isEmpty());

    // The spy is set before the click so the title change to "next" is seen.
    QSignalSpy titled(web, &QWebEngineView::titleChanged);
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, link.center());
    QVERIFY(waitForTitle(titled, *web, QStringLiteral("next")));
    QCOMPARE(web->url(), QUrl::fromLocalFile(next));

    // Going back must return to the Run's page through the page's own Back action.
    QAction *back = web->page()->action(QWebEnginePage::Back);
    QVERIFY(back->isEnabled());
    back->trigger();
    QVERIFY(waitForTitle(titled, *web, QStringLiteral("Quenvar")));
    QCOMPARE(web->url(), QUrl::fromLocalFile(m_->pagePath()));
    // Nothing before a Run's page: an earlier Run's entry is this same file.
    QVERIFY(!web->history()->canGoBack());
}

void TestForm2::contextMenuActions()
{
    QWebEngineView *web = showPage(QStringLiteral("word"));
    QVERIFY(web);
    // Bytes are read before saving so the copy can be compared byte for byte.
    const QByteArray page = readBytes(m_->pagePath());
    const QRect link = linkRect();

    // Only actions that do something are offered, on a link and beside it.
    for (const QPoint point : {link.center(), QPoint(web->width() / 2, web->height() - 10)}) {
        QMenu *menu = contextMenuAt(point);
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            // None of these page actions, which open tabs or windows, download, inspect or show
            // source, may be in the menu.
            for (auto kind : {QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewWindow,
                              QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::InspectElement,
                              QWebEnginePage::DownloadImageToDisk,
                              QWebEnginePage::DownloadMediaToDisk, QWebEnginePage::ViewSource}) {
                QVERIFY2(action != web->page()->action(kind), qPrintable(action->text()));
            }
        }
        // Closed so the next contextMenuAt() finds its own popup as the active one.
        menu->close();
    }

    // "Save page" is the window's Save.
    const QString copy = m_->dir.filePath(QStringLiteral("copy.html"));
    // The fake file dialog's answer is queued before Save can ask for a path; requests counts how
    // often it was asked.
    m_->fileDialog.answers.append({copy});
    QMenu *menu = contextMenuAt(QPoint(web->width() / 2, web->height() - 10));
    QVERIFY(menu);
    QAction *save = nullptr;
    for (QAction *action : menu->actions()) {
        // Matched by its text; if several match, the last one wins.
        if (action->text() == u"Save page")
            save = action;
    }
    QVERIFY(save);
    save->trigger();
    menu->close();
    // Exactly one dialog, and the copy equals the shown page.
    QCOMPARE(m_->fileDialog.requests.size(), 1);
    QCOMPARE(readBytes(copy), page);

    // Back is in the menu once the user has followed a link.
    QSignalSpy loaded(web, &QWebEngineView::loadFinished);
    const QString next = m_->writeFile(QStringLiteral("word.html"), "<p>arrived</p>");
    web->load(QUrl::fromLocalFile(next)); // as a click on the link does; linkNavigates() clicks
    QVERIFY(waitForPage(loaded, *web, QUrl::fromLocalFile(next)));
    menu = contextMenuAt(QPoint(web->width() / 2, web->height() - 10));
    QVERIFY(menu);
    // Back is offered and enabled only after a navigation exists in history.
    QVERIFY(menu->actions().contains(web->page()->action(QWebEnginePage::Back)));
    QVERIFY(web->page()->action(QWebEnginePage::Back)->isEnabled());
    menu->close();
}

void TestForm2::failedLinkShowsMessage_data()
{
    QTest::addColumn<QString>("address"); // without a scheme: a file beside the page
    QTest::addColumn<bool>("fifo");       // the file is made a FIFO nobody writes to
    QTest::addColumn<QString>("shown");   // as the message shows the address

    QTest::newRow("missing file") << QStringLiteral("missing.html") << false
                                  << QStringLiteral("missing.html");
    // The expected text keeps the tags literally, so the message must show the name as text and
    // not render it as markup.
    QTest::newRow("missing file with markup in its name")
        << QStringLiteral("<b>bold</b> & more.html") << false
        << QStringLiteral("<b>bold</b> & more.html");
    QTest::newRow("unreachable address")
        << QStringLiteral("http://127.0.0.1:9/nothing.html") << false
        << QStringLiteral("http://127.0.0.1:9/nothing.html");
    QTest::newRow("FIFO") << QStringLiteral("fifolink.html") << true
                          << QStringLiteral("fifolink.html");
    // An absolute device path; the last check of the test makes sure it still exists afterwards.
    QTest::newRow("device") << QStringLiteral("/dev/null") << false << QStringLiteral("/dev/null");
}

void TestForm2::failedLinkShowsMessage()
{
    QFETCH(QString, address);
    QFETCH(bool, fifo);
    QFETCH(QString, shown);

    QUrl url(address);
    // An address without a scheme is a file path: absolute paths are kept, and others go into the
    // fixture directory.
    if (url.scheme().isEmpty()) {
        const QString path = address.startsWith(u'/') ? address : m_->dir.filePath(address);
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        url = QUrl::fromLocalFile(path);
    }

    // The page links the address, as a path or a pattern can.
    QWebEngineView *web = showPage(QStringLiteral("word"), QString(),
                                   QStringLiteral("<a href=\"%1\">go</a> *href*")
                                       .arg(QString::fromLatin1(url.toEncoded()).toHtmlEscaped()));
    QVERIFY(web);
    QSignalSpy titled(web, &QWebEngineView::titleChanged);
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, linkRect().center());
    // "Not shown" is the title the test expects on the message page.
    QVERIFY(waitForTitle(titled, *web, QStringLiteral("Not shown")));
    const QString text = shownText(*web);
    QVERIFY2(text.contains(shown), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("could not be shown")), qPrintable(text));

    QAction *back = web->page()->action(QWebEnginePage::Back);
    QVERIFY(back->isEnabled());
    QSignalSpy loaded(web, &QWebEngineView::loadFinished);
    back->trigger();
    // Back returns to the Run's page, which must still show the word.
    QVERIFY(waitForPage(loaded, *web, QUrl::fromLocalFile(m_->pagePath())));
    const QString again = shownText(*web);
    QVERIFY2(again.contains(u"word"), qPrintable(again));
    // Forward comes to the message again.
    web->page()->action(QWebEnginePage::Forward)->trigger();
    // The message page is a history entry of its own, so Forward reaches it again.
    QVERIFY(waitForTitle(titled, *web, QStringLiteral("Not shown")));
    QVERIFY(QFileInfo(QStringLiteral("/dev/null")).exists());
}

void TestForm2::otherSchemesAsk_data()
{
    QTest::addColumn<QString>("address");
    // Answers are queued for the fake message box before the click.
    QTest::addColumn<bool>("answer"); // the user's answer to the question

    QTest::newRow("mailto, Yes") << QStringLiteral("mailto:someone@example.org") << true;
    QTest::newRow("mailto, No") << QStringLiteral("mailto:someone@example.org") << false;
    QTest::newRow("smb, No") << QStringLiteral("smb://server/share/word.html") << false;
    QTest::newRow("made-up scheme, Yes") << QStringLiteral("quenvar-made-up:word") << true;
}

void TestForm2::otherSchemesAsk()
{
    QFETCH(QString, address);
    QFETCH(bool, answer);
    const QUrl url(address);
    // Installed before the click so a Yes reaches this handler rather than the real desktop.
    DesktopHandler desktop(url.scheme());
    QSignalSpy opened(&desktop, &DesktopHandler::opened);

    QWebEngineView *web = showPage(QStringLiteral("word"), QString(),
                                   QStringLiteral("<a href=\"%1\">other</a>").arg(address));
    QVERIFY(web);
    const QRect link = linkRect();
    QVERIFY(!link.isEmpty());
    m_->messages.answers = {answer};
    // The click ends in the view's request for the address, or with the desktop handler.
    QEventLoop clicked;
    // Quitting is queued so the view finishes handling the request before exec() returns.
    connect(web->page(), &QWebEnginePage::navigationRequested, &clicked,
            [&clicked](QWebEngineNavigationRequest &) {
                QMetaObject::invokeMethod(&clicked, &QEventLoop::quit, Qt::QueuedConnection);
            });
    connect(&desktop, &DesktopHandler::opened, &clicked, &QEventLoop::quit, Qt::QueuedConnection);
    // If the guard fires first, it is no longer active and the check after exec() fails.
    QTimer guard; // against a hang
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &clicked, &QEventLoop::quit);
    guard.start(ViewTimeoutMs);
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, link.center());
    clicked.exec();
    QVERIFY2(guard.isActive(), "the click led to no request and no handler");

    // Exactly one message, a question, naming the address.
    QCOMPARE(m_->messages.shown.size(), 1);
    QVERIFY(m_->messages.shown.front().question);
    QVERIFY2(m_->messages.shown.front().text.contains(address),
             qPrintable(m_->messages.shown.front().text));
    if (answer) {
        // The handler may already have run, or may run within 10 seconds; it must run once, with
        // the same URL.
        QVERIFY(!opened.isEmpty() || opened.wait(10000));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.front().front().toUrl(), url);
    } else {
        // With No, nothing reaches the desktop.
        QVERIFY(opened.isEmpty());
    }
    // The page stays.
    QCOMPARE(web->url(), QUrl::fromLocalFile(m_->pagePath()));
}

void TestForm2::keysGoBackAndForward_data()
{
    // Key and modifiers are stored as ints and turned back into Qt::Key and KeyboardModifiers for
    // the key click.
    QTest::addColumn<int>("backKey");
    QTest::addColumn<int>("backModifiers");
    QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
}

void TestForm2::keysGoBackAndForward()
{
    QFETCH(int, backKey);
    QFETCH(int, backModifiers);
    const QString next =
        m_->writeFile(QStringLiteral("next.html"), "<title>next</title><p>arrived</p>");
    QWebEngineView *web = showPage(QStringLiteral("next"));
    QVERIFY(web);
    Form2 *form2 = m_->form->resultWindow().window();
    // Activated so key events go to this window.
    form2->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form2));
    QSignalSpy titled(web, &QWebEngineView::titleChanged);
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, linkRect().center());
    QVERIFY(waitForTitle(titled, *web, QStringLiteral("next")));
    // The view's focus proxy must hold focus after the click, so the keys go where a user's keys
    // would.
    QCOMPARE(QApplication::focusWidget(), web->focusProxy());

    QTest::keyClick(web->focusProxy(), Qt::Key(backKey), Qt::KeyboardModifiers(backModifiers));
    QVERIFY(waitForTitle(titled, *web, QStringLiteral("Quenvar")));
    QCOMPARE(web->url(), QUrl::fromLocalFile(m_->pagePath()));

    // Alt+Right moves forward in both rows, whichever key went back.
    QTest::keyClick(web->focusProxy(), Qt::Key_Right, Qt::AltModifier);
    QVERIFY(waitForTitle(titled, *web, QStringLiteral("next")));
    QCOMPARE(web->url(), QUrl::fromLocalFile(next));
}

// The moc output is included after the macro because both Q_OBJECT classes are defined in this
// .cpp file.
QUENVAR_GUI_TEST_MAIN(TestForm2)
#include "tst_form2.moc"
