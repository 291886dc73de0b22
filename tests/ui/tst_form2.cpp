#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "testfiles.h"
#include "ui/form1.h"
#include "ui/form2.h"

#include <QComboBox>
#include <QEventLoop>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

using namespace Quenvar;

namespace {

// Runs a script in the program's own world and gives its result.
QVariant runInApplicationWorld(QWebEngineView &view, const QString &script)
{
    QVariant result;
    QEventLoop loop;
    view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                               [&](const QVariant &value) {
                                   result = value;
                                   loop.quit();
                               });
    loop.exec();
    return result;
}

QString shownText(QWebEngineView &view)
{
    QString text;
    QEventLoop loop;
    view.page()->toPlainText([&](const QString &result) {
        text = result;
        loop.quit();
    });
    loop.exec();
    return text.trimmed();
}

// Waits until the view has loaded the page at url.
bool waitForPage(QSignalSpy &loaded, QWebEngineView &view, const QUrl &url)
{
    for (int i = 0; i < 5; ++i) {
        if (loaded.isEmpty() && !loaded.wait(10000))
            return false;
        if (loaded.takeFirst().at(0).toBool() && view.url() == url)
            return true;
    }
    return false;
}

// Waits until the view shows a page of the given title. A link
// to a local file is opened by the window itself after the page's own navigation was stopped, and
// the view then sometimes reports both as one load that failed; the new page's title is the sure
// sign that it arrived.
bool waitForTitle(QSignalSpy &titled, QWebEngineView &view, const QString &title)
{
    while (view.title() != title) {
        if (!titled.wait(10000))
            return false;
    }
    return true;
}

} // namespace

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

private:
    // Runs with the given words and settings and waits until the result window shows the page.
    QWebEngineView *runAndWait(const QString &text, const QString &target = QString(),
                               const QString &pattern = QString());
    QWebEngineView *view() const { return m_->form->resultWindow().window()->webView(); }
    // Right-clicks the view at a point and gives the context menu it opens.
    QMenu *contextMenuAt(QPoint point);
    QRect linkRect();

    std::unique_ptr<MainWindowFixture> m_;
};

void TestForm2::init()
{
    m_ = std::make_unique<MainWindowFixture>();
    QVERIFY(QTest::qWaitForWindowExposed(m_->form.get()));
}

void TestForm2::cleanup()
{
    m_.reset();
}

QWebEngineView *TestForm2::runAndWait(const QString &text, const QString &target,
                                      const QString &pattern)
{
    m_->form->findChild<QPlainTextEdit *>(QStringLiteral("Text1"))->setPlainText(text);
    m_->form->findChild<QComboBox *>(QStringLiteral("Combo2"))->setEditText(target);
    if (!pattern.isEmpty()) {
        m_->form->findChild<QRadioButton *>(QStringLiteral("Option2(1)"))->click();
        m_->form->findChild<QPlainTextEdit *>(QStringLiteral("Text4"))->setPlainText(pattern);
    }
    Form2 *open = m_->form->resultWindow().window();
    std::unique_ptr<QSignalSpy> loaded;
    if (open)
        loaded = std::make_unique<QSignalSpy>(open->webView(), &QWebEngineView::loadFinished);
    QTest::mouseClick(m_->form->findChild<QPushButton *>(QStringLiteral("Command1")),
                      Qt::LeftButton);
    if (!loaded)
        loaded = std::make_unique<QSignalSpy>(view(), &QWebEngineView::loadFinished);
    if (loaded->isEmpty() && !loaded->wait(20000))
        return nullptr;
    return view();
}

QRect TestForm2::linkRect()
{
    const QVariantList box =
        runInApplicationWorld(*view(),
                              QStringLiteral("(() => { const r = document.links[0]"
                                             ".getBoundingClientRect();"
                                             " return [r.x, r.y, r.width, r.height]; })()"))
            .toList();
    if (box.size() != 4)
        return {};
    return QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble())
        .toRect();
}

QMenu *TestForm2::contextMenuAt(QPoint point)
{
    QSignalSpy requested(view(), &QWidget::customContextMenuRequested);
    QWidget *surface = view()->focusProxy();
    QTest::mouseMove(surface, point);
    QTest::mousePress(surface, Qt::RightButton, {}, point);
    QTest::mouseRelease(surface, Qt::RightButton, {}, point);
    if (!requested.wait(10000))
        return nullptr;
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

void TestForm2::minimisedWindowComesBack()
{
    QVERIFY(runAndWait(QStringLiteral("a")));
    Form2 *form2 = m_->form->resultWindow().window();
    QVERIFY(QTest::qWaitForWindowExposed(form2));
    form2->setGeometry(QRect(form2->pos() + QPoint(40, 30), QSize(600, 400)));
    const QRect placed = form2->geometry();
    form2->showMinimized();
    QVERIFY(form2->isMinimized());

    QVERIFY(runAndWait(QStringLiteral("b")));
    QCOMPARE(m_->form->resultWindow().window(), form2);
    QVERIFY(!form2->isMinimized());
    QVERIFY(form2->isVisible());
    QCOMPARE(form2->geometry(), placed);
}

void TestForm2::pageScriptsDoNotRun_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("hidden"); // text the page must not show

    QTest::newRow("inline script") << QStringLiteral("<script>document.title='ran';"
                                                     "document.body.append('ran')</script>*href*")
                                   << QStringLiteral("ran");
    QTest::newRow("local file read")
        << QStringLiteral("<script>fetch('secret.txt').then(r => r.text()).then(t => {"
                          " document.body.append(t); document.title = 'ran'; })</script>*href*")
        << QStringLiteral("s3cr3t");
}

void TestForm2::pageScriptsDoNotRun()
{
    QFETCH(QString, pattern);
    QFETCH(QString, hidden);
    m_->writeFile(QStringLiteral("secret.txt"), "s3cr3t");

    // A later run, so the spy is on the view before the page loads.
    QWebEngineView *web = runAndWait(QStringLiteral("first"));
    QVERIFY(web);
    QSignalSpy titled(web, &QWebEngineView::titleChanged);
    QVERIFY(runAndWait(QStringLiteral("word"), QString(), pattern));
    // A script that ran sets the title; give it time to do so.
    while (titled.wait(2000)) {
    }
    QVERIFY(web->title() != u"ran");
    const QString text = shownText(*web);
    QVERIFY2(!text.contains(hidden), qPrintable(text));
    QVERIFY(text.contains(u"word"));
}

void TestForm2::linkNavigates_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("no target") << QString();
    QTest::newRow("_blank") << QStringLiteral("_blank");
    QTest::newRow("named frame") << QStringLiteral("elsewhere");
}

void TestForm2::linkNavigates()
{
    QFETCH(QString, target);
    const QString next =
        m_->writeFile(QStringLiteral("next.html"), "<title>next</title><p>arrived</p>");
    QWebEngineView *web = runAndWait(QStringLiteral("next"), target);
    QVERIFY(web);
    const QRect link = linkRect();
    QVERIFY(!link.isEmpty());

    QSignalSpy titled(web, &QWebEngineView::titleChanged);
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, link.center());
    QVERIFY(waitForTitle(titled, *web, QStringLiteral("next")));
    QCOMPARE(web->url(), QUrl::fromLocalFile(next));

    QAction *back = web->page()->action(QWebEnginePage::Back);
    QVERIFY(back->isEnabled());
    back->trigger();
    QVERIFY(waitForTitle(titled, *web, QStringLiteral("Quenvar")));
    QCOMPARE(web->url(), QUrl::fromLocalFile(m_->pagePath()));
}

void TestForm2::contextMenuActions()
{
    QWebEngineView *web = runAndWait(QStringLiteral("word"));
    QVERIFY(web);
    const QByteArray page = readBytes(m_->pagePath());
    const QRect link = linkRect();

    // Only actions that do something are offered, on a link and beside it.
    for (const QPoint point : {link.center(), QPoint(web->width() / 2, web->height() - 10)}) {
        QMenu *menu = contextMenuAt(point);
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            for (auto kind : {QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewWindow,
                              QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::InspectElement,
                              QWebEnginePage::DownloadImageToDisk,
                              QWebEnginePage::DownloadMediaToDisk, QWebEnginePage::ViewSource}) {
                QVERIFY2(action != web->page()->action(kind), qPrintable(action->text()));
            }
        }
        menu->close();
    }

    // "Save page" is the window's Save.
    const QString copy = m_->dir.filePath(QStringLiteral("copy.html"));
    m_->fileDialog.answers.append({copy});
    QMenu *menu = contextMenuAt(QPoint(web->width() / 2, web->height() - 10));
    QVERIFY(menu);
    QAction *save = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == u"Save page")
            save = action;
    }
    QVERIFY(save);
    save->trigger();
    menu->close();
    QCOMPARE(m_->fileDialog.requests.size(), 1);
    QCOMPARE(readBytes(copy), page);

    // Back is in the menu once the user has followed a link.
    QSignalSpy loaded(web, &QWebEngineView::loadFinished);
    const QString next = m_->writeFile(QStringLiteral("word.html"), "<p>arrived</p>");
    web->load(QUrl::fromLocalFile(next)); // as a click on the link does; linkNavigates() clicks
    QVERIFY(waitForPage(loaded, *web, QUrl::fromLocalFile(next)));
    menu = contextMenuAt(QPoint(web->width() / 2, web->height() - 10));
    QVERIFY(menu);
    QVERIFY(menu->actions().contains(web->page()->action(QWebEnginePage::Back)));
    QVERIFY(web->page()->action(QWebEnginePage::Back)->isEnabled());
    menu->close();
}

QUENVAR_GUI_TEST_MAIN(TestForm2)
#include "tst_form2.moc"
