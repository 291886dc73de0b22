/*
 * Tests how the program meets the desktop: files dropped on a box or named at start, drops of
 * other data, the menu bars under mouse and keyboard, and where a window's frame is centred.
 * loadsLikeLoad runs two fixtures side by side, one loading through the file dialog and one by
 * drop or openText, and compares what outcome() sees in each. dragAndDrop sends enter, move and
 * drop events straight to a box's viewport, so no real drag is needed. hover moves the mouse over
 * a bar entry, and drawnMarked judges the result by comparing grabbed images. Each test builds its
 * own fixture.
 */
#include "files/textloading.h"
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QWebEngineView>

#include <memory>

using namespace Quenvar;

namespace {

// What a user sees after a load: the box's text and each shown message as "title|text", so
// messages compare as plain strings in the order shown.
struct Outcome
{
    QString text;
    QStringList messages;
};

Outcome outcome(MainWindowFixture &app, const QString &boxName)
{
    // Messages come from everything the fixture recorded since it was made, not only from the last
    // action.
    Outcome seen{app.box(boxName)->toPlainText(), {}};
    for (const ScriptedMessageBoxes::Shown &shown : std::as_const(app.messages.shown))
        seen.messages << shown.title + u'|' + shown.text;
    return seen;
}

// Drags data over a box and drops it there, as the window system delivers a drag; gives whether
// the drop was taken and with which action.
std::pair<bool, Qt::DropAction> dragAndDrop(QPlainTextEdit &box, const QMimeData &data)
{
    QWidget *viewport = box.viewport();
    const QPointF at = viewport->rect().center();
    // All three actions are offered, so the action the box picks shows; loadsLikeLoad then
    // requires Copy.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    // Acceptance of either event lets the drop go ahead. Otherwise a leave event ends the drag as
    // the window system would, and the result is refused with IgnoreAction.
    if (!enter.isAccepted() && !move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(viewport, &leave);
        return {false, Qt::IgnoreAction};
    }
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    // What the drop started runs once the drop has ended.
    QCoreApplication::sendPostedEvents(box.window(), QEvent::MetaCall);
    // A refused drop reports IgnoreAction, whatever action the event still holds.
    return {drop.isAccepted(), drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction};
}

QMimeData *files(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// The mouse moves over an entry, no button pressed.
void hover(QMenuBar &bar, QAction *entry)
{
    // The centre of the entry's place on the bar, also mapped to screen coordinates for the
    // event's global position.
    const QPointF at = bar.actionGeometry(entry).center();
    QMouseEvent move(QEvent::MouseMove, at, bar.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &move);
}

// Whether the bar draws the entry differently from how it draws it untouched.
bool drawnMarked(QMenuBar &bar, QAction *entry, const QImage &untouched)
{
    const QRect place = bar.actionGeometry(entry);
    // Only the entry's rectangle is compared, so changes elsewhere on the bar do not count;
    // untouched must be grabbed from the same bar at the same size.
    return bar.grab().toImage().copy(place) != untouched.copy(place);
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsLikeLoad_data();
    void loadsLikeLoad();
    void dropsTakenOrLeft_data();
    void dropsTakenOrLeft();
    void menuBarShowsHover_data();
    void menuBarShowsHover();
    void menuBarKeyboard_data();
    void menuBarKeyboard();
    void resultMenuBarKeyboard_data();
    void resultMenuBarKeyboard();
    void centresFrames_data();
    void centresFrames();
};

void TestDesktop::centresFrames_data()
{
    QTest::addColumn<QMargins>("frame"); // as a window manager draws it
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("clientAt");

    // QRect::center rounds down, so this screen's centre is (639, 511). With a title bar, the 524
    // x 386 frame at (378, 319) has that same centre, which puts the client area at (379, 339).
    const QRect screen(0, 0, 1280, 1024);
    // The main window's client area, 522 x 365, in the frames openbox draws.
    QTest::newRow("no frame") << QMargins() << screen << QPoint(379, 329);
    QTest::newRow("title bar above") << QMargins(1, 20, 1, 1) << screen << QPoint(379, 339);
    QTest::newRow("wide left border") << QMargins(9, 20, 1, 1) << screen << QPoint(383, 339);
    // The available area starts at (1280, 24) with centre (1919, 523); the frame at (1658, 331)
    // centres there, so the client area sits at (1659, 351).
    QTest::newRow("screen beside another")
        << QMargins(1, 20, 1, 1) << QRect(1280, 24, 1280, 1000) << QPoint(1659, 351);
}

// A window is placed by its frame, the part the user sees as the window.
void TestDesktop::centresFrames()
{
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, clientAt);

    // The client area keeps its size and only moves; the check below is on the frame's centre, not
    // the client's.
    const QRect client = centredClientArea(QRect(0, 0, 522, 365), frame, available);
    QCOMPARE(client.topLeft(), clientAt);
    QCOMPARE(client.size(), QSize(522, 365));
    QCOMPARE(client.marginsAdded(frame).center(), available.center());
}

void TestDesktop::loadsLikeLoad_data()
{
    QTest::addColumn<QString>("road");    // "drop" or "start"
    QTest::addColumn<QString>("boxName"); // the box it fills
    QTest::addColumn<QString>("source");  // "file", "missing", "folder" or "large"
    QTest::addColumn<QByteArray>("bytes");

    const struct
    {
        const char *road;
        const char *box;
    } roads[] = {{"drop", "Text1"}, {"drop", "Text4"}, {"start", "Text1"}};
    for (const auto &road : roads) {
        const auto row = [&road](const char *name) -> QTestData & {
            return QTest::addRow("%s on %s: %s", road.road, road.box, name)
                   << QString::fromLatin1(road.road) << QString::fromLatin1(road.box);
        };
        row("lines") << "file" << QByteArray("one\r\ntwo\nthree");
        row("UTF-8") << "file" << QByteArray("\xd0\xb3\xd1\x80\xd1\x83\xd1\x88\xd0\xb0");
        row("empty file") << "file" << QByteArray();
        row("invalid UTF-8") << "file" << QByteArray("ab\xff\xfe");
        row("missing file") << "missing" << QByteArray();
        row("folder") << "folder" << QByteArray();
        row("larger than a box holds") << "large" << QByteArray();
    }
}

// A file that is dropped or given at start ends where "Load" or "Change" would put it, with the
// same message; one given at start that cannot be opened is told.
void TestDesktop::loadsLikeLoad()
{
    QFETCH(QString, road);
    QFETCH(QString, boxName);
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);

    // byDialog gives what Load or Change would produce; other is the fixture under test. The input
    // lives in other's folder, and both read it from the same path.
    MainWindowFixture byDialog;
    MainWindowFixture other;
    QString path = other.dir.filePath(QStringLiteral("input.txt"));
    if (source == u"file") {
        other.writeFile(QStringLiteral("input.txt"), bytes);
    } else if (source == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (source == u"large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit that Load takes; resize makes a file of that size without
        // writing any text.
        QVERIFY(file.resize(MaxLoadedTextBytes + 1));
    }

    // Both boxes start from "before", so a refused load shows as unchanged text; Text4 is used
    // with the pattern on in both fixtures.
    for (MainWindowFixture *app : {&byDialog, &other}) {
        if (boxName == u"Text4")
            app->usePattern();
        app->box(boxName)->setPlainText(QStringLiteral("before"));
    }
    byDialog.fileDialog.answers = {{path, -1}};
    // Text1 loads through the mnuLoad entry, Text4 through the Command2 button.
    if (boxName == u"Text1")
        byDialog.form->findChild<QAction *>(QStringLiteral("mnuLoad"))->trigger();
    else
        QTest::mouseClick(byDialog.form->findChild<QPushButton *>(QStringLiteral("Command2")),
                          Qt::LeftButton);
    // Exactly one dialog request proves the expected outcome came from the dialog path.
    QCOMPARE(byDialog.fileDialog.requests.size(), 1);

    if (road == u"drop") {
        std::unique_ptr<QMimeData> data(files({path}));
        const auto [taken, action] = dragAndDrop(*other.box(boxName), *data);
        // The drop is taken whatever the path holds, missing, a folder or too large included; any
        // error shows as a message.
        QVERIFY(taken);
        // Never Move: the program the file came from would delete it.
        QCOMPARE(action, Qt::CopyAction);
    } else {
        // The same call that a file named at start goes through.
        other.form->openText(path);
    }

    Outcome expected = outcome(byDialog, boxName);
    // The dialog offers only files that exist; a file named at start that cannot be opened is
    // told, where Load stays silent.
    if (road == u"start" && source == u"missing")
        expected.messages << QStringLiteral("Error|%1 cannot be loaded: No such file or directory.")
                                 .arg(QDir::toNativeSeparators(path));
    // For a folder, the path is created as a folder above, and only a start gets this message
    // added.
    if (road == u"start" && source == u"folder")
        expected.messages << QStringLiteral("Error|%1 cannot be loaded: it is not a file.")
                                 .arg(QDir::toNativeSeparators(path));
    const Outcome seen = outcome(other, boxName);
    QCOMPARE(seen.text, expected.text);
    QCOMPARE(seen.messages, expected.messages);
    // A drop or start never asks the file dialog.
    QCOMPARE(other.fileDialog.requests.size(), 0);
    // Apart from the invalid UTF-8 row, a real file must change the box from "before", so both
    // fixtures agreeing on no load at all cannot pass.
    if (source == u"file" && bytes != "ab\xff\xfe")
        QVERIFY(seen.text != QStringLiteral("before"));
}

void TestDesktop::dropsTakenOrLeft_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<bool>("patternOn");
    QTest::addColumn<QString>("dropped"); // "file", "two files", "text" or "web address"
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("after"); // the box's text afterwards

    const QString file = QStringLiteral("from the file");
    // A file dropped on Text4 while the pattern is off is refused.
    QTest::newRow("file on Text4, pattern off") << "Text4" << false << "file" << false << "";
    QTest::newRow("two files on Text1") << "Text1" << false << "two files" << false << "";
    QTest::newRow("two files on Text4") << "Text4" << true << "two files" << false << "";
    QTest::newRow("text on Text1") << "Text1" << false << "text" << true << "dropped words";
    QTest::newRow("text on Text4") << "Text4" << true << "text" << true << "dropped words";
    // A web address carries both a URL and text; the box takes it as its text, not as a file.
    QTest::newRow("web address on Text1")
        << "Text1" << false << "web address" << true << "https://example.org/a";
}

void TestDesktop::dropsTakenOrLeft()
{
    QFETCH(QString, boxName);
    QFETCH(bool, patternOn);
    QFETCH(QString, dropped);
    QFETCH(bool, taken);
    QFETCH(QString, after);

    // Each row gets its own fixture, so the box starts empty and no earlier message counts.
    MainWindowFixture app;
    const QString one = app.writeFile(QStringLiteral("one.txt"), "from the file");
    const QString two = app.writeFile(QStringLiteral("two.txt"), "other file");
    if (patternOn)
        app.usePattern();
    std::unique_ptr<QMimeData> data;
    if (dropped == u"file") {
        data.reset(files({one}));
    } else if (dropped == u"two files") {
        data.reset(files({one, two}));
    } else if (dropped == u"text") {
        data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("dropped words"));
    } else {
        data = std::make_unique<QMimeData>();
        data->setUrls({QUrl(QStringLiteral("https://example.org/a"))});
        data->setText(QStringLiteral("https://example.org/a"));
    }

    QPlainTextEdit *target = app.box(boxName);
    QCOMPARE(dragAndDrop(*target, *data).first, taken);
    QCOMPARE(target->toPlainText(), after);
    // Whether taken or refused, a drop here never shows a message; a refused one leaves the box
    // empty.
    QCOMPARE(app.messages.shown.size(), 0);
}

void TestDesktop::menuBarShowsHover_data()
{
    QTest::addColumn<bool>("result");          // the result window's bar, else the main window's
    QTest::addColumn<QStringList>("entries");  // chosen by a click
    QTest::addColumn<QStringList>("dividers"); // greyed, never chosen

    QTest::newRow("main window") << false << QStringList{"mnuLoad", "mnuAbout", "mnuExit"}
                                 << QStringList{"mnuL1"};
    QTest::newRow("result window") << true << QStringList{"mnuSave"} << QStringList{};
}

void TestDesktop::menuBarShowsHover()
{
    QFETCH(bool, result);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, dividers);

    MainWindowFixture app;
    QMainWindow *window = app.form.get();
    if (result) {
        QVERIFY(app.run({QStringLiteral("word")}));
        // The result window exists only after a run, so this row needs a successful run first.
        window = app.form->resultWindow().window();
    }
    // The window must be exposed before grabbing, or the untouched image would not match what is
    // drawn.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QMenuBar *bar = window->menuBar();
    const QImage untouched = bar->grab().toImage();
    for (const QString &name : std::as_const(entries)) {
        QAction *entry = window->findChild<QAction *>(name);
        // Each hover moves the active entry to the new one, so entries are checked one after
        // another without resetting the bar.
        hover(*bar, entry);
        QCOMPARE(bar->activeAction(), entry);
        QVERIFY2(drawnMarked(*bar, entry, untouched), qPrintable(name));
    }
    for (const QString &name : std::as_const(dividers)) {
        QAction *divider = window->findChild<QAction *>(name);
        // A divider must look the same as untouched after a hover, which shows it is never marked.
        hover(*bar, divider);
        QVERIFY(!drawnMarked(*bar, divider, untouched));
    }
}

void TestDesktop::menuBarKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Alt") << int(Qt::Key_Alt);
    QTest::newRow("F10") << int(Qt::Key_F10);
}

void TestDesktop::menuBarKeyboard()
{
    QFETCH(int, key);

    MainWindowFixture app;
    app.form->activateWindow();
    // The window must be active for keys to reach it, and the focus must start in Text1 so its
    // return there can be checked.
    QVERIFY(QTest::qWaitForWindowActive(app.form.get()));
    QMenuBar *bar = app.form->menuBar();
    QWidget *text1 = app.box(QStringLiteral("Text1"));
    QCOMPARE(QApplication::focusWidget(), text1);
    const QImage untouched = bar->grab().toImage();
    const auto entry = [&app](const char *name) {
        return app.form->findChild<QAction *>(QLatin1StringView(name));
    };
    // Sends the key under test, Alt or F10, to a widget.
    const auto press = [key](QWidget *widget) { QTest::keyClick(widget, Qt::Key(key)); };

    press(text1);
    // The key opens the bar at its first entry, mnuLoad.
    QCOMPARE(bar->activeAction(), entry("mnuLoad"));
    QVERIFY(drawnMarked(*bar, entry("mnuLoad"), untouched));
    // The arrows pass over the greyed dividers.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(bar->activeAction(), entry("mnuAbout"));
    QVERIFY(drawnMarked(*bar, entry("mnuAbout"), untouched));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(bar->activeAction(), entry("mnuExit"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    // Two steps left from mnuExit go through mnuAbout back to mnuLoad.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(bar->activeAction(), entry("mnuLoad"));
    // The same key again leaves the bar, and the focus goes back where it was.
    press(QApplication::focusWidget());
    QCOMPARE(bar->activeAction(), nullptr);
    QCOMPARE(QApplication::focusWidget(), text1);

    // Enter chooses the entry.
    press(text1);
    // The dialog answers with nothing, as when cancelled, so Load changes nothing and only the
    // request and its title count.
    app.fileDialog.answers = {{std::nullopt, -1}};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(app.fileDialog.requests.size(), 1);
    QCOMPARE(app.fileDialog.requests.front().title, QStringLiteral("Load"));
    QCOMPARE(QApplication::focusWidget(), text1);

    // Escape leaves it.
    press(text1);
    QVERIFY(bar->activeAction());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(bar->activeAction(), nullptr);
    QCOMPARE(QApplication::focusWidget(), text1);
}

void TestDesktop::resultMenuBarKeyboard_data()
{
    // The same Alt and F10 rows.
    menuBarKeyboard_data();
}

// The result window's one entry is reached with Alt or F10 from the page, as the main window's
// are.
void TestDesktop::resultMenuBarKeyboard()
{
    QFETCH(int, key);

    MainWindowFixture app;
    QVERIFY(app.run({QStringLiteral("word")}));
    Form2 *result = app.form->resultWindow().window();
    result->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(result));
    QMenuBar *bar = result->menuBar();
    QAction *save = result->findChild<QAction *>(QStringLiteral("mnuSave"));
    result->webView()->setFocus();
    QWidget *page = QApplication::focusWidget();
    QVERIFY(page);
    // The page's keys go to the view's focus proxy, so the keys are sent there and the focus must
    // come back there.
    QCOMPARE(page, result->webView()->focusProxy());
    const QImage untouched = bar->grab().toImage();

    QTest::keyClick(page, Qt::Key(key));
    QCOMPARE(bar->activeAction(), save);
    QVERIFY(drawnMarked(*bar, save, untouched));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(bar->activeAction(), nullptr);
    QCOMPARE(QApplication::focusWidget(), page);

    QTest::keyClick(page, Qt::Key(key));
    // An empty answer, as for the main window; Return on the one entry must ask for the Save
    // dialog.
    app.fileDialog.answers = {{std::nullopt, -1}};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(app.fileDialog.requests.size(), 1);
    QCOMPARE(app.fileDialog.requests.front().title, QStringLiteral("Save"));
}

QUENVAR_GUI_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
