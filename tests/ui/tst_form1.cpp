/*
 * Drives the main window Form1 through a MainWindowFixture that init() builds afresh for each test
 * function and each data row, and cleanup() destroys. Tests find widgets and menu actions by
 * object name through child(), then feed text by simulated keys, the clipboard, drops or answers
 * queued in the fixture's file dialog. After a click on "Run" they read the page file back, mostly
 * through the link texts that linkedWords extracts, and inspect the result window Form2. Runs and
 * loads that continue after the click returns are awaited through the form's runFinished and
 * loadFinished signals. Several tests also compare the page byte for byte with the standard output
 * of the command-line program named by QUENVAR_CLI, given the same text and settings.
 */
#include "core/splitwords.h"
#include "dialogs/filechooser.h"
#include "guitestmain.h"
#include "mainwindowfixture.h"
#include "testfiles.h"
#include "ui/form1.h"
#include "ui/form1controls.h"
#include "ui/form2.h"
#include "ui/twips.h"
#include "viewwait.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

using namespace Quenvar;

namespace {

// The visible text of every hyperlink on the page, in page order.
QStringList linkedWords(const QByteArray &page)
{
    // Captures the text between the last '>' before each "</a>" and that tag; static, so it is
    // compiled once. For example, <a href="plum.html">plum</a> yields "plum", and a link with no
    // text yields an empty string, which the "custom divider" row below expects.
    static const QRegularExpression link(QStringLiteral(">([^<]*)</a>"));
    QStringList words;
    // globalMatch returns non-overlapping matches from left to right, so the list keeps page
    // order; the page bytes are decoded as UTF-8 first.
    for (const QRegularExpressionMatch &match : link.globalMatch(QString::fromUtf8(page)))
        words.append(match.captured(1));
    return words;
}

} // namespace

// A QtTest class: each private slot is a test function, and a slot ending in _data supplies the
// rows for the test of the same name, which reads them with QFETCH.
class TestForm1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function, and before each row of a data-driven one, so no state
    // carries over between rows.
    void init();
    // Dropping the fixture destroys the window and whatever it owns before the next init() builds
    // a new one.
    void cleanup();

    void startState_data();
    void startState();
    void windowShape();
    void tabChain();
    void enablingInvariants();
    void enterStartsNothing();
    void runWritesCliPage_data();
    void runWritesCliPage();
    void boxTakesTextAsGiven_data();
    void boxTakesTextAsGiven();
    void runShowsPage();
    void twoRunsOneWindow();
    void closedResultWindowComesBack();
    void sizingRule();
    void failedRunSaysSo_data();
    void failedRunSaysSo();
    void closingKeepsResultWindow();
    void exitDeletesOnceAndClosesAll();
    void aboutAndOk();
    void aboutClosedAnotherWay();
    void comboTakesTextAsTyped_data();
    void comboTakesTextAsTyped();
    void longOneLineText_data();
    void longOneLineText();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    void captionsShareOneFont();
    void closeBoxWhileAboutOpen();
    void runHoldsWindowWithBusyCursor_data();
    void runHoldsWindowWithBusyCursor();
    void closeDuringBigRun_data();
    void closeDuringBigRun();
    void secondRunWhileComposing();
    void bigLoadLeavesWindowAnswering_data();
    void bigLoadLeavesWindowAnswering();
    void editAfterLoadReachesPage_data();
    void editAfterLoadReachesPage();

private:
    template<typename T>
    T *child(const char *name)
    {
        // The search is recursive under the main window, so controls inside frames are found by
        // name as well.
        T *widget = m_->form->findChild<T *>(QLatin1StringView(name));
        // The warning names the missing object, so a null pointer used later can be traced back to
        // its name.
        if (!widget)
            qWarning("no child named %s", name);
        return widget;
    }
    // Menu entries are QAction children of the form, so the same name lookup reaches them, e.g.
    // "mnuExit" or "mnuLoad".
    QAction *action(const char *name) { return child<QAction>(name); }
    void typeText(const QString &text);
    // Pastes text into widget with Ctrl+V; false where the platform has no clipboard.
    bool paste(QWidget *widget, const QString &text);
    // Clicks "Run" and waits until it has ended, on the window's own signal.
    void clickRun();
    // Loads text into Text1 as "Load" does.
    void loadText(const QString &text);
    // Null while no result window exists, before the first successful run or after the window has
    // been closed and destroyed.
    Form2 *resultWindow() { return m_->form->resultWindow().window(); }
    QString pagePath() const { return m_->pagePath(); }

    // Owned here; created in init() and reset in cleanup().
    std::unique_ptr<MainWindowFixture> m_;
};

void TestForm1::init()
{
    m_ = std::make_unique<MainWindowFixture>();
    // Waiting until the window is active lets key clicks reach the focused control; the QVERIFY
    // fails the test if that never happens.
    m_->form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_->form.get()));
}

void TestForm1::cleanup()
{
    m_.reset();
}

void TestForm1::typeText(const QString &text)
{
    // Characters are sent one at a time into Text1, which takes focus first.
    auto *text1 = child<QPlainTextEdit>("Text1");
    text1->setFocus();
    for (const QChar c : text) {
        // A newline becomes a Return key press, so the box makes its own line break instead of
        // receiving a raw '\n'.
        if (c == u'\n')
            QTest::keyClick(text1, Qt::Key_Return);
        else if (c.unicode() < 128)
            QTest::keyClicks(text1, QString(c));
        else // as a keyboard layout with the letter would send it
            QTest::sendKeyEvent(QTest::Click, text1, Qt::Key_A, QString(c), Qt::NoModifier);
    }
}

bool TestForm1::paste(QWidget *widget, const QString &text)
{
    // The clipboard is read back after it is set; when the two differ the platform kept nothing,
    // and the caller can skip the row.
    QApplication::clipboard()->setText(text);
    // Wayland keeps the clipboard per seat, and the headless compositor of the test run has none.
    if (QApplication::clipboard()->text() != text)
        return false;
    widget->setFocus();
    // Focus is set before Ctrl+V so that the paste lands in the intended widget.
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    return true;
}

void TestForm1::clickRun()
{
    // The spy must exist before the click: a small run can finish and emit runFinished while the
    // click is still being handled.
    QSignalSpy finished(m_->form.get(), &Form1::runFinished);
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    // Waiting only when nothing was caught yet avoids waiting for a second emission that never
    // comes.
    if (finished.isEmpty())
        QVERIFY(finished.wait(ViewTimeoutMs));
}

void TestForm1::loadText(const QString &text)
{
    // The fixture's dialog answers with the path of a file holding the text as UTF-8; load() then
    // takes the same road as the "Load" command.
    m_->fileDialog.answers = {{m_->writeFile(QStringLiteral("words.txt"), text.toUtf8())}};
    m_->load();
    // The load must be over and must have shown no message; otherwise later steps would run
    // against a half-filled box.
    QVERIFY(!m_->form->isLoading());
    QCOMPARE(m_->messages.shown.size(), 0);
}

namespace {

// A text whose page is composed beside the window: more characters than one frame's work.
QString bigText(const QString &stem, int lines = 40'000)
{
    // With the default 40,000 lines and stem "w" the text is "w0\nw1\n…\nw39999", with no line
    // break after the last word.
    QStringList words;
    for (int i = 0; i < lines; ++i)
        words.append(stem + QString::number(i));
    return words.join(u'\n');
}

bool cursorBusy()
{
    // Either the busy or the wait shape counts; when no override cursor is set the result is
    // false.
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor && (cursor->shape() == Qt::BusyCursor || cursor->shape() == Qt::WaitCursor);
}

} // namespace

void TestForm1::startState_data()
{
    // One row per entry of form1Controls(), giving what each control must show right after the
    // window opens.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("designed"); // logical pixels, from the parent
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");

    // Controls expected greyed out at start; every other control in the table is expected enabled.
    const QStringList disabled = {"Text2", "Command2", "Text4"};
    // Option buttons and check boxes expected checked at start; all others unchecked.
    const QStringList checked = {"opDivider(0)", "Option2(0)",  "opLinkReg(0)",
                                 "opWordReg(0)", "chFilter(0)", "chFilter(1)"};
    for (const Form1Control &control : form1Controls()) {
        const QString name = QString::fromLatin1(control.name);
        QTest::newRow(control.name)
            << name << QString::fromLatin1(control.caption)
            << (control.parent ? QString::fromLatin1(control.parent) : QStringLiteral("client"))
            << twipsRect(control.place) << !disabled.contains(name) << checked.contains(name);
    }
}

void TestForm1::startState()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, parent);
    QFETCH(QRect, designed);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);

    // The name comes from the row, so each row checks exactly one control.
    QWidget *widget = m_->form->findChild<QWidget *>(name);
    QVERIFY(widget);
    QString text;
    // The caption is read according to the widget's kind; a kind not listed leaves the text empty,
    // so its table caption must be empty too.
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        text = button->text();
        // Only buttons carry a checked state, so only they are compared against the "checked"
        // column.
        QCOMPARE(button->isChecked(), checked);
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        text = label->text();
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        text = edit->text();
    } else if (auto *box = qobject_cast<QPlainTextEdit *>(widget)) {
        text = box->toPlainText();
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        text = combo->currentText();
    } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
        text = frame->title();
    }
    QCOMPARE(text, caption);
    QCOMPARE(widget->isEnabled(), enabled);
    QVERIFY(widget->isVisible());
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    // Position and height must match the design exactly; the width rule follows below.
    QCOMPARE(widget->pos(), designed.topLeft());
    QCOMPARE(widget->height(), designed.height());
    // Captions may take more room than designed when the font needs it, never less.
    if (qobject_cast<QLabel *>(widget) || qobject_cast<QRadioButton *>(widget)
        || qobject_cast<QCheckBox *>(widget)) {
        QVERIFY(widget->width() >= designed.width());
    } else {
        QCOMPARE(widget->width(), designed.width());
    }
    // Whole inside its frame or the window.
    QVERIFY(widget->parentWidget()->rect().contains(widget->geometry()));
}

void TestForm1::windowShape()
{
    // The main window's title, its client area of 522 by 346 and a fixed size are part of its
    // expected shape.
    QCOMPARE(m_->form->windowTitle(), QStringLiteral("Quenvar v.1.0-beta"));
    QCOMPARE(m_->form->centralWidget()->size(), QSize(522, 346));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(m_->form->minimumSize(), m_->form->maximumSize());
    QVERIFY(!(m_->form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_->form->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Text1 must hold the focus when the window opens.
    QCOMPARE(QApplication::focusWidget(), child<QPlainTextEdit>("Text1"));

    QStringList menu;
    // Menu bar entries are plain commands: none opens a submenu and none has a shortcut; a
    // disabled entry is marked " (grey)" in the list compared below.
    for (QAction *entry : m_->form->menuBar()->actions()) {
        QVERIFY(!entry->menu());
        QVERIFY(entry->shortcut().isEmpty());
        menu << entry->text() + (entry->isEnabled() ? QString() : QStringLiteral(" (grey)"));
    }
    QCOMPARE(menu, (QStringList{"Load", "|| (grey)", "About...", "|| (grey)", "Exit"}));

    auto *combo1 = child<QComboBox>("Combo1");
    QStringList items;
    for (int i = 0; i < combo1->count(); ++i)
        items << combo1->itemText(i);
    // Fourteen items, the same count that enterStartsNothing expects after Return is pressed in
    // the box.
    QCOMPARE(items, (QStringList{"htm", "html", "shtml", "dhtml", "gif", "jpeg", "jpg", "mid",
                                 "midi", "rim", "mp3", "zip", "rar", "exe"}));
    auto *combo2 = child<QComboBox>("Combo2");
    QCOMPARE(combo2->count(), 4);
    QCOMPARE(combo2->itemText(0), QStringLiteral("_blank"));
    QCOMPARE(combo2->itemText(3), QStringLiteral("_top"));
}

void TestForm1::tabChain()
{
    // Records the focused widget's name and then presses Tab, step after step; the first name
    // recorded is the starting focus.
    const auto walk = [this](int steps) {
        QStringList visited;
        for (int i = 0; i < steps; ++i) {
            QWidget *focus = QApplication::focusWidget();
            visited << (focus ? focus->objectName() : QStringLiteral("<none>"));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        return visited;
    };
    child<QPlainTextEdit>("Text1")->setFocus();
    // Eleven controls form the chain at start, so the twelfth step is back on Text1, which shows
    // the chain wraps around.
    QCOMPARE(walk(12), (QStringList{"Text1", "Combo1", "opDivider(0)", "Command1", "Text3",
                                    "Combo2", "Option2(0)", "opLinkReg(0)", "opWordReg(0)",
                                    "chFilter(0)", "chFilter(1)", "Text1"}));
    QCOMPARE(child<QPlainTextEdit>("Text1")->toPlainText(), QString()); // Tab inserted nothing

    // Enabled controls join the chain; a group is entered on its selected button.
    child<QRadioButton>("opDivider(2)")->click();
    child<QRadioButton>("Option2(1)")->click();
    child<QRadioButton>("opLinkReg(1)")->click();
    child<QPlainTextEdit>("Text1")->setFocus();
    // Twelve steps now end on opWordReg(0) without wrapping, because the three controls enabled
    // above join the chain.
    QCOMPARE(walk(12),
             (QStringList{"Text1", "Combo1", "opDivider(2)", "Text2", "Command1", "Text3", "Combo2",
                          "Option2(1)", "Command2", "Text4", "opLinkReg(1)", "opWordReg(0)"}));

    // Space presses the focused button.
    auto *filter = child<QCheckBox>("chFilter(0)");
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Space);
    // chFilter(0) starts checked, so a single Space press leaves it unchecked.
    QVERIFY(!filter->isChecked());
}

void TestForm1::enablingInvariants()
{
    auto *text2 = child<QLineEdit>("Text2");
    auto *command2 = child<QPushButton>("Command2");
    auto *text4 = child<QPlainTextEdit>("Text4");
    // Clicking opDivider(2), moving away and coming back checks that Text2 follows the selected
    // button each time, not only the first time.
    const char *dividers[] = {"opDivider(2)", "opDivider(1)", "opDivider(2)", "opDivider(0)"};
    // Text2 holds ";" before the clicks, so the loop can show that disabling it keeps its text.
    text2->setText(QStringLiteral(";"));
    for (const char *name : dividers) {
        QTest::mouseClick(child<QRadioButton>(name), Qt::LeftButton);
        // Text2 is enabled exactly while opDivider(2) is the selected divider button.
        QCOMPARE(text2->isEnabled(), QByteArray(name) == "opDivider(2)");
        QCOMPARE(text2->text(), QStringLiteral(";"));
    }
    QTest::mouseClick(child<QRadioButton>("Option2(1)"), Qt::LeftButton);
    QVERIFY(command2->isEnabled() && text4->isEnabled());
    text4->setPlainText(QStringLiteral("<li>*href*</li>"));
    // Switching back to Option2(0) disables Command2 and Text4 but keeps the pattern typed into
    // Text4.
    QTest::mouseClick(child<QRadioButton>("Option2(0)"), Qt::LeftButton);
    QVERIFY(!command2->isEnabled() && !text4->isEnabled());
    QCOMPARE(text4->toPlainText(), QStringLiteral("<li>*href*</li>"));
    // Option groups are independent per frame.
    QTest::mouseClick(child<QRadioButton>("opDivider(1)"), Qt::LeftButton);
    QVERIFY(child<QRadioButton>("opLinkReg(0)")->isChecked());
    QVERIFY(child<QRadioButton>("opWordReg(0)")->isChecked());
    QVERIFY(child<QRadioButton>("Option2(0)")->isChecked());
}

void TestForm1::enterStartsNothing()
{
    // Return is pressed in each one-line box after typing "x", where it might otherwise start a
    // run.
    for (const char *name : {"Text3", "Combo1", "Combo2"}) {
        QWidget *widget = child<QWidget>(name);
        widget->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // No page file and no result window means Return started no run in any of the three boxes.
    QVERIFY(!QFile::exists(pagePath()));
    QVERIFY(!resultWindow());
    // An editable combo box inserts the typed text as a new item on Return by default; the count
    // must stay 14.
    QCOMPARE(child<QComboBox>("Combo1")->count(), 14); // the typed text is not added to the list
    QCOMPARE(child<QComboBox>("Combo1")->currentText(), QStringLiteral("htmlx"));
}

void TestForm1::runWritesCliPage_data()
{
    // Each row gives the text, how it reaches Text1, what to change before "Run", and the page's
    // expected links.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("road");         // how the text reaches Text1: "typed" or "loaded"
    QTest::addColumn<QStringList>("clicks");   // option buttons and check boxes to click
    QTest::addColumn<QStringList>("settings"); // control name, text: pairs
    QTest::addColumn<QStringList>("pasted");   // control name, text: pairs, pasted with Ctrl+V
    QTest::addColumn<QStringList>("cliArguments");
    QTest::addColumn<QStringList>("linked"); // the visible text of each link on the page

    const QString typed = QStringLiteral("typed");
    const QString loaded = QStringLiteral("loaded");
    // Four lines with default settings: the empty third line is dropped and '?' is removed, so the
    // links read Apple, plum, pear.
    QTest::newRow("lines with path")
        << "Apple\nplum\n\npe?ar" << typed << QStringList{} << QStringList{"Text3", "fruit/"}
        << QStringList{} << QStringList{"--path", "fruit/"} << QStringList{"Apple", "plum", "pear"};
    // Two spaces stand between the words; the empty word between them is dropped, and lower word
    // case turns "Äpfel" into "äpfel".
    QTest::newRow("space divider, cases, target")
        << QStringLiteral("Äpfel  groß") << typed
        << QStringList{"opDivider(1)", "opLinkReg(1)", "opWordReg(2)"}
        << QStringList{"Combo2", "_blank", "Combo1", "htm"} << QStringList{}
        << QStringList{"--divider", "space",    "--link-case", "upper",  "--word-case",
                       "lower",     "--target", "_blank",      "--type", "htm"}
        << QStringList{QStringLiteral("äpfel"), QStringLiteral("groß")};
    // With both filter boxes cleared the trailing ";;" leaves an empty last word and '/' stays
    // inside "b/c".
    QTest::newRow("custom divider, filters off")
        << "a;;b/c;;" << typed << QStringList{"opDivider(2)", "chFilter(0)", "chFilter(1)"}
        << QStringList{"Text2", ";;"} << QStringList{}
        << QStringList{"--divider", "other", "--divider-text", ";;", "--keep-chars", "--keep-empty"}
        << QStringList{"a", "b/c", ""};
    // The pattern typed with a line break reaches the command line as CR LF.
    QTest::newRow("pattern with a line break")
        << "x\ny" << typed << QStringList{"Option2(1)"} << QStringList{"Text4", "<li>\n*href*</li>"}
        << QStringList{} << QStringList{"--pattern", "<li>\r\n*href*</li>"}
        << QStringList{"x", "y"};
    QTest::newRow("no-break space stays inside a word")
        << QStringLiteral("a\u00a0b c") << typed << QStringList{"opDivider(1)"} << QStringList{}
        << QStringList{} << QStringList{"--divider", "space"}
        << QStringList{QStringLiteral("a\u00a0b"), "c"};

    // Only CR LF divides lines: the characters a text box uses for its own line breaks are
    // characters of the words.
    QTest::newRow("line and paragraph separators, loaded")
        << QStringLiteral("a\u2028b\r\nc\u2029d") << loaded << QStringList{} << QStringList{}
        << QStringList{} << QStringList{}
        << QStringList{QStringLiteral("a\u2028b"), QStringLiteral("c\u2029d")};
    QTest::newRow("frame markers, loaded")
        << QStringLiteral("a\ufdd0b\nc\ufdd1d\ufdd0") << loaded << QStringList{} << QStringList{}
        << QStringList{} << QStringList{}
        << QStringList{QStringLiteral("a\ufdd0b"), QStringLiteral("c\ufdd1d\ufdd0")};
    QTest::newRow("separators, typed")
        << QStringLiteral("a\u2029b\nc\u2028d") << typed << QStringList{} << QStringList{}
        << QStringList{} << QStringList{}
        << QStringList{QStringLiteral("a\u2029b"), QStringLiteral("c\u2028d")};
    // The line separator pasted into Text2 divides words, while the loaded '\n' is kept inside the
    // last word as CR LF: "c\r\nd".
    QTest::newRow("line separator as the divider")
        << QStringLiteral("a\u2028b\u2028c\nd") << loaded << QStringList{"opDivider(2)"}
        << QStringList{} << QStringList{"Text2", QStringLiteral("\u2028")}
        << QStringList{"--divider", "other", "--divider-text", QStringLiteral("\u2028")}
        << QStringList{"a", "b", "c\r\nd"};
    // The divider "\n\n" is pasted, since typing Return in a one-line box would not insert a line
    // break.
    QTest::newRow("pasted blank line as the divider")
        << "one\ntwo\n\nthree" << typed << QStringList{"opDivider(2)"} << QStringList{}
        << QStringList{"Text2", "\n\n"}
        << QStringList{"--divider", "other", "--divider-text", "\n\n"}
        << QStringList{"one\r\ntwo", "three"};
    // A lone CR pasted as the divider splits at the loaded text's line breaks as well as at its
    // lone CR.
    QTest::newRow("pasted CR as the divider")
        << "one\r\ntwo\rthree" << loaded << QStringList{"opDivider(2)"} << QStringList{}
        << QStringList{"Text2", "\r"} << QStringList{"--divider", "other", "--divider-text", "\r"}
        << QStringList{"one", "two", "three"};
    // Composed beside the window, from the text and settings as they were at the click.
    const QString big = bigText(QStringLiteral("w?"));
    QTest::newRow("big text, loaded")
        << big << loaded << QStringList{"opWordReg(1)"} << QStringList{"Text3", "fruit/"}
        << QStringList{} << QStringList{"--path", "fruit/", "--word-case", "upper"}
        << QString(big).remove(u'?').toUpper().split(u'\n');
}

void TestForm1::runWritesCliPage()
{
    QFETCH(QString, text);
    QFETCH(QString, road);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, pasted);
    QFETCH(QStringList, cliArguments);
    QFETCH(QStringList, linked);

    // Loaded text bypasses the keyboard, so rows can carry characters that typeText would turn
    // into key events.
    if (road == u"loaded") {
        loadText(text);
    } else {
        typeText(text);
    }
    for (const QString &name : clicks)
        QTest::mouseClick(m_->form->findChild<QAbstractButton *>(name), Qt::LeftButton);
    // settings holds name, text pairs, so the index moves by two and stops when no full pair
    // remains.
    for (qsizetype i = 0; i + 1 < settings.size(); i += 2) {
        QWidget *widget = m_->form->findChild<QWidget *>(settings[i]);
        widget->setFocus();
        // An editable combo box is emptied first, so the typed text replaces its current text
        // instead of adding to it.
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->clearEditText();
        if (auto *box = qobject_cast<QPlainTextEdit *>(widget)) {
            for (const QString &line : settings[i + 1].split(u'\n')) {
                // Return goes before each line but the first, and before the first too when the
                // box already holds text. For "<li>\n*href*</li>" in an empty box: "<li>", Return,
                // "*href*</li>".
                if (!box->toPlainText().isEmpty() || line != settings[i + 1].section(u'\n', 0, 0))
                    QTest::keyClick(box, Qt::Key_Return);
                QTest::keyClicks(box, line);
            }
        } else {
            // A one-line box receives the keys through the focus widget, which for an editable
            // combo box can be its inner line edit.
            QTest::keyClicks(QApplication::focusWidget(), settings[i + 1]);
        }
    }
    // A row without a working clipboard is skipped whole rather than run with a text missing.
    for (qsizetype i = 0; i + 1 < pasted.size(); i += 2) {
        if (!paste(m_->form->findChild<QWidget *>(pasted[i]), pasted[i + 1]))
            QSKIP("no clipboard without a seat");
    }
    clickRun();
    const QByteArray page = readBytes(pagePath());
    QCOMPARE(linkedWords(page), linked);
    // The page ends with "</html>" followed by CR LF.
    QVERIFY(page.endsWith("</html>\r\n"));

    QProcess cli;
    // The command-line program's path comes from the QUENVAR_CLI environment variable; the row's
    // arguments stand for the settings made in the window.
    cli.start(qEnvironmentVariable("QUENVAR_CLI"), cliArguments);
    QVERIFY(cli.waitForStarted());
    // The raw text of the row goes to standard input as UTF-8, and closing the write channel gives
    // the program its end of input.
    cli.write(text.toUtf8());
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitCode(), 0);
    // Both ways of building the page must give the same bytes, line breaks included.
    QCOMPARE(page, cli.readAllStandardOutput());
}

void TestForm1::boxTakesTextAsGiven_data()
{
    // Each row is run once for Text1 and once for Text4.
    QTest::addColumn<QString>("box");
    // "paste", "drop", "cut and paste", "Shift+Enter", "paste, then type" (the text after a tab
    // typed), the same then undone and redone, or "paste, Backspace, undo"
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("handed"); // what "Run" reads from the box

    // Mixed line breaks and special characters: '\n' and the lone '\r' are line breaks, the others
    // are characters of the text.
    const QString separators = QStringLiteral("a\u2028b\nc\u2029d\ufdd0e\ufdd1f\r\ng\rh");
    // The expected reading: "\n" and the lone "\r" both become CR LF, e.g. "g\rh" becomes
    // "g\r\nh", while U+2028, U+2029, U+FDD0 and U+FDD1 stay as they are.
    const QString kept = QStringLiteral("a\u2028b\r\nc\u2029d\ufdd0e\ufdd1f\r\ng\r\nh");
    for (const char *box : {"Text1", "Text4"}) {
        // Adds a row named "box: name" and fills its first column, leaving road, given and handed
        // to the caller.
        const auto row = [box](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", box, name) << QString::fromLatin1(box);
        };
        row("pasted separators") << "paste" << separators << kept;
        row("dropped separators") << "drop" << separators << kept;
        row("separators cut and pasted back") << "cut and paste" << separators << kept;
        row("pasted replacement characters") << "paste" << QStringLiteral("\ufffd\u2029\ufffd")
                                             << QStringLiteral("\ufffd\u2029\ufffd");
        // Typed text takes the format of the character before it: here a stand-in's.
        row("replacement character typed after a separator")
            << "paste, then type" << QStringLiteral("a\u2028\t\ufffdb")
            << QStringLiteral("a\u2028\ufffdb");
        row("replacement character typed after a separator, undone and redone")
            << "paste, then type, undo, redo" << QStringLiteral("a\u2028\t\ufffdb")
            << QStringLiteral("a\u2028\ufffdb");
        row("replacement character typed between separators")
            << "paste, then type" << QStringLiteral("\u2028\ufdd0\t\ufffd")
            << QStringLiteral("\u2028\ufdd0\ufffd");
        row("separator deleted and put back")
            << "paste, Backspace, undo" << QStringLiteral("a\u2029") << QStringLiteral("a\u2029");
        // The key gives the box's own line break, which must not stay a character of the line.
        row("Shift+Enter between lines") << "Shift+Enter"
                                         << "a\nb"
                                         << "a\r\nb";
    }
}

// Whatever road a text takes into a box, "Run" reads it back as it was, line breaks as CR LF.
void TestForm1::boxTakesTextAsGiven()
{
    QFETCH(QString, box);
    QFETCH(QString, road);
    QFETCH(QString, given);
    QFETCH(QString, handed);

    // usePattern makes Text4 take input before any text is sent to it.
    if (box == u"Text4")
        m_->usePattern();
    QPlainTextEdit *target = m_->box(box);
    target->setFocus();
    // The part before the tab is pasted and the part after it is sent as key events.
    if (road.startsWith(u"paste, then type")) {
        if (!paste(target, given.section(u'\t', 0, 0)))
            QSKIP("no clipboard without a seat");
        // Key events of any character, as a keyboard layout or an input method gives them.
        for (const QChar c : given.section(u'\t', 1)) {
            // A bare key press with Key_unknown and the character as its text, without a matching
            // release.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
        if (road.endsWith(u"undo, redo")) {
            QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
            // Undo must remove exactly the typed characters, leaving the pasted part's length.
            QCOMPARE(target->toPlainText().size(), given.section(u'\t', 0, 0).size());
            // Ctrl+Shift+Z redoes, so the box holds the typed characters again before the run.
            QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }
    } else if (road == u"paste, Backspace, undo") {
        if (!paste(target, given))
            QSKIP("no clipboard without a seat");
        QTest::keyClick(target, Qt::Key_Backspace);
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    } else if (road == u"paste" || road == u"cut and paste") {
        if (!paste(target, given))
            QSKIP("no clipboard without a seat");
        // Select all, cut and paste back: the box must be empty after the cut, and the clipboard
        // must hold the text with plain '\n' line breaks.
        if (road == u"cut and paste") {
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(target->toPlainText(), QString());
            QCOMPARE(QApplication::clipboard()->text(),
                     QString(handed).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        }
    } else if (road == u"drop") {
        // dropText performs a drag-and-drop of the text onto the box; the test fails if the drop
        // does not complete.
        QVERIFY(dropText(*target, given));
    } else {
        // The remaining road is "Shift+Enter": each line after the first is preceded by
        // Shift+Return in the box.
        for (const QString &line : given.split(u'\n')) {
            if (!target->document()->isEmpty())
                QTest::keyClick(target, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(target, line);
        }
    }
    clickRun();
    // Text4's content reaches the page settings as the pattern; in Text1 rows the pattern option
    // is never switched on, so the pattern is empty.
    QCOMPARE(m_->form->pageSettings().Pattern, box == u"Text4" ? handed : QString());
    if (box == u"Text1")
        QCOMPARE(linkedWords(readBytes(pagePath())), handed.split(QStringLiteral("\r\n")));
}

void TestForm1::runShowsPage()
{
    typeText(QStringLiteral("äpfel\nplum"));
    // runAndWait runs through the fixture and returns false if the run does not finish in time.
    QVERIFY(m_->runAndWait());
    Form2 *form2 = resultWindow();
    QVERIFY(QTest::qWaitForWindowExposed(form2));
    QCOMPARE(form2->windowTitle(), QStringLiteral("Resultat"));
    // The result window shows the page file itself, addressed as a local file URL.
    QCOMPARE(form2->webView()->url(), QUrl::fromLocalFile(pagePath()));
    QCOMPARE(shownText(*form2->webView()), QStringLiteral("äpfel\nplum"));
    // The main window is enabled again once the run is over.
    QVERIFY(m_->form->isEnabled());
}

void TestForm1::twoRunsOneWindow()
{
    typeText(QStringLiteral("first"));
    QVERIFY(m_->runAndWait());
    QPointer<Form2> form2 = resultWindow();
    QCOMPARE(shownText(*form2->webView()), QStringLiteral("first"));
    // The result window is moved and resized so that the second run can show it keeps the geometry
    // the user gave it.
    form2->move(form2->pos() + QPoint(30, 20));
    form2->resize(600, 400);
    const QRect placed = form2->geometry();

    child<QPlainTextEdit>("Text1")->clear();
    typeText(QStringLiteral("second"));
    QVERIFY(m_->runAndWait());
    // The second run reuses the same Form2 object instead of opening another.
    QCOMPARE(resultWindow(), form2.data());
    QCOMPARE(form2->geometry(), placed);
    QCOMPARE(shownText(*form2->webView()), QStringLiteral("second"));
    // The page is rewritten, not appended to: nothing of the first text remains in it.
    QVERIFY(!readBytes(pagePath()).contains("first"));
}

void TestForm1::closedResultWindowComesBack()
{
    typeText(QStringLiteral("a"));
    clickRun();
    QPointer<Form2> first = resultWindow();
    QVERIFY(first);
    // The client area's designed size of 482 by 297, measured before the resize.
    const QSize designed = first->centralWidget()->size();
    QCOMPARE(designed, QSize(482, 297));
    first->resize(700, 500);
    first->close();
    // QTRY_VERIFY keeps checking while events are handled, because the window is deleted after
    // close returns, not within it.
    QTRY_VERIFY(!first); // closing destroys it
    // Closing the result window leaves the page file in place.
    QVERIFY(QFile::exists(pagePath()));

    clickRun();
    Form2 *second = resultWindow();
    QVERIFY(second);
    // The new window starts at the designed size, not at the 700 by 500 its predecessor was given.
    QCOMPARE(second->centralWidget()->size(), designed);
}

void TestForm1::sizingRule()
{
    typeText(QStringLiteral("a"));
    clickRun();
    Form2 *form2 = resultWindow();
    QVERIFY(QTest::qWaitForWindowExposed(form2));
    QWebEngineView *view = form2->webView();
    QCOMPARE(view->pos(), QPoint(0, 0));

    // The view is the frame size less 8 across and 48 down, capped by the client area. A 650 by
    // 500 frame around a 640 by 460 client area gives min(642, 640) = 640 by min(452, 460) = 452.
    const auto expected = [form2] {
        const QSize outer = form2->frameGeometry().size();
        const QSize area = form2->centralWidget()->size();
        return QSize(qMin(outer.width() - 8, area.width()),
                     qMin(outer.height() - 48, area.height()));
    };
    // As first shown: a Wayland window gets its frame only after it is shown, with no resize.
    QTRY_COMPARE(view->size(), expected());
    // Growing, shrinking and growing again must keep the view within the client area at each size.
    for (const QSize size : {QSize(640, 480), QSize(300, 200), QSize(900, 700)}) {
        form2->resize(size);
        QTRY_COMPARE(view->size(), expected());
        QVERIFY(view->width() <= form2->centralWidget()->width());
        QVERIFY(view->height() <= form2->centralWidget()->height());
    }
    const QSize full = view->size();
    // Minimising and restoring must bring back the size the view had before.
    form2->showMinimized();
    QVERIFY(form2->isMinimized());
    form2->showNormal();
    QTRY_COMPARE(view->size(), full);

    // Below the margins only the negative side is skipped.
    form2->setMinimumSize(1, 1);
    form2->resize(4, 300);
    // Only the height is compared, since the width side goes below zero at this size.
    QTRY_COMPARE(view->height(), expected().height());
}

void TestForm1::failedRunSaysSo_data()
{
    // Rows name the page's folder, which is either the plain file written by the test or a folder
    // holding lock entries.
    QTest::addColumn<QString>("folder");    // the page's folder, in the fixture's folder
    QTest::addColumn<QStringList>("taken"); // lock names taken by folders; "PID": this process's id

    QTest::newRow("page's folder is a file") << "file" << QStringList{};
    // The lock names exist as folders, so the page's lock file cannot be created under either
    // name.
    QTest::newRow("page's lock cannot be taken")
        << "locked" << QStringList{"temp.html.lock", "temp-PID.html.lock"};
}

void TestForm1::failedRunSaysSo()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, taken);

    // A plain file named "file": used as the page's folder in the first row, it makes the page
    // impossible to write.
    QVERIFY(writeBytes(m_->dir.filePath(QStringLiteral("file")), {}));
    const QString pageFolder = m_->dir.filePath(folder);
    // For the "file" row this creation fails because a file already has the name; the result is
    // ignored.
    QDir(m_->dir.path()).mkdir(folder);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const QString &name : taken)
        QVERIFY(QDir(pageFolder).mkdir(QString(name).replace(QStringLiteral("PID"), pid)));
    // A Form1 of its own with a page in the failing folder; it shares the fixture's chooser and
    // message recorder, so its message lands in m_->messages.
    TemporaryPage page(pageFolder, pageFolder);
    Form1 form(m_->chooser, m_->messages, page);
    form.show();
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    // Exactly one message, titled "Error", naming the folder in native separators.
    QCOMPARE(m_->messages.shown.size(), 1);
    QCOMPARE(m_->messages.shown.front().title, QStringLiteral("Error"));
    QVERIFY(m_->messages.shown.front().text.contains(QDir::toNativeSeparators(pageFolder)));
    QVERIFY(!form.resultWindow().window());
    // No result window opens, and no file is left where the page would have been.
    QVERIFY(!QFileInfo(page.path()).isFile());
}

void TestForm1::closingKeepsResultWindow()
{
    typeText(QStringLiteral("a"));
    clickRun();
    QPointer<Form2> form2 = resultWindow();
    QVERIFY(form2 && form2->isVisible());
    // Closing the main window removes the page file but leaves the result window open and visible.
    QVERIFY(m_->form->close());
    QVERIFY(!QFile::exists(pagePath()));
    QVERIFY(form2 && form2->isVisible());
}

void TestForm1::exitDeletesOnceAndClosesAll()
{
    typeText(QStringLiteral("a"));
    clickRun();
    QPointer<Form2> form2 = resultWindow();
    QVERIFY(form2);
    // The action is queued so that it fires once exec() is running its event loop.
    QTimer::singleShot(0, this, [this] { action("mnuExit")->trigger(); });
    // exec() returns 0 here only after the exit action has ended the event loop.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!QFile::exists(pagePath()));
    // The result window is closed, either deleted or hidden, after the loop has handled the
    // pending events.
    QTRY_VERIFY(!form2 || !form2->isVisible());
    // No close handler ran: the main window was not asked to close, and a page written now
    // stays when the window goes.
    QVERIFY(m_->form->isVisible());
    // A page written after the exit must survive the window's destruction, showing the page is
    // removed once and not again.
    QFile page(pagePath());
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    m_->form.reset();
    QVERIFY(QFile::exists(pagePath()));
}

void TestForm1::aboutAndOk()
{
    // A changed option that must survive opening and closing the About window.
    child<QRadioButton>("opWordReg(2)")->click();
    QWidget *about = m_->about();
    // The main window is disabled while the About window is open.
    QVERIFY(!m_->form->isEnabled());
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("About..."));
    // The About window has no parent widget, so it is a top-level window of its own.
    QVERIFY(!about->parentWidget());
    // 4860 x 1890 twips, wider only when the maker's texts need it.
    QCOMPARE(about->height(), 126);
    QVERIFY(about->width() >= 324);
    // Equal minimum and maximum sizes give the About window a fixed size.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    for (QLabel *label : about->findChildren<QLabel *>())
        QVERIFY2(about->rect().contains(label->geometry()), qPrintable(label->text()));
    const QRect author = about->findChild<QLabel *>(QStringLiteral("Label1(4)"))->geometry();
    const QRect mail = about->findChild<QLabel *>(QStringLiteral("Label1(5)"))->geometry();
    // The author's label ends before the mail label begins on the same line.
    QVERIFY(author.right() < mail.left());
    // Neither a close button nor a system menu is offered, leaving the Ok button or a close sent
    // from outside.
    QVERIFY(!(about->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
    // A dialog-like window, which window managers offer no way to minimise, kept by them above
    // the disabled main window, where a click on that window would otherwise bury it.
    QCOMPARE(about->windowType(), Qt::Dialog);
    QVERIFY(
        !(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(about->windowHandle());
    // The transient parent ties the About window to the main window at the window system level.
    QCOMPARE(about->windowHandle()->transientParent(), m_->form->windowHandle());
    auto *quen = about->findChild<QLabel *>(QStringLiteral("Label1(0)"));
    auto *var = about->findChild<QLabel *>(QStringLiteral("Label1(1)"));
    QCOMPARE(quen->text() + var->text(), QStringLiteral("Quenvar"));
    // Label1(1) starts one pixel after Label1(0)'s last column, so the two labels read as the
    // single word "Quenvar".
    QCOMPARE(var->x(), quen->geometry().right() + 1);
    QCOMPARE(about->findChild<QLabel *>(QStringLiteral("Label1(2)"))->text(),
             QStringLiteral("v.1.0"));
    auto *ok = about->findChild<QPushButton *>(QStringLiteral("Command1"));
    QCOMPARE(ok->text(), QStringLiteral("Ok"));

    QPointer<QWidget> guard = about;
    // Ok re-enables the main window at once and deletes the About window once events run.
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(m_->form->isEnabled());
    QTRY_VERIFY(!guard);
    // The option clicked before the About window opened is still checked after it closes.
    QVERIFY(child<QRadioButton>("opWordReg(2)")->isChecked());
}

void TestForm1::aboutClosedAnotherWay()
{
    // A QPointer becomes null when the window is deleted, which QTRY_VERIFY below waits for.
    QPointer<QWidget> about = m_->about();
    QVERIFY(!m_->form->isEnabled());
    QVERIFY(about);
    about->close(); // as a keyboard close command or the task bar would
    // Closing by any road re-enables the main window, not only the Ok button.
    QVERIFY(m_->form->isEnabled());
    QTRY_VERIFY(!about);
}

void TestForm1::comboTakesTextAsTyped_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("typed"); // typed key by key into the emptied box
    QTest::addColumn<int>("picked");    // item then clicked in the drop-down list; -1: none
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QByteArray>("entry");

    // Rows check that typed text is kept exactly as typed, never completed or matched to a list
    // item in a different case.
    QTest::newRow("file type in capitals")
        << "Combo1"
        << "HTM" << -1 << "HTM" << QByteArray("<a href=\"Word.HTM\">Word</a>");
    QTest::newRow("file type in mixed case")
        << "Combo1"
        << "jPeG" << -1 << "jPeG" << QByteArray("<a href=\"Word.jPeG\">Word</a>");
    QTest::newRow("start of a file type is not completed")
        << "Combo1"
        << "ht" << -1 << "ht" << QByteArray("<a href=\"Word.ht\">Word</a>");
    QTest::newRow("start of jpeg is not completed")
        << "Combo1"
        << "jp" << -1 << "jp" << QByteArray("<a href=\"Word.jp\">Word</a>");
    QTest::newRow("target in capitals")
        << "Combo2"
        << "_BLANK" << -1 << "_BLANK"
        << QByteArray("<a href=\"Word.html\" target=\"_BLANK\">Word</a>");
    QTest::newRow("start of a target is not completed")
        << "Combo2"
        << "_t" << -1 << "_t" << QByteArray("<a href=\"Word.html\" target=\"_t\">Word</a>");
    // Index 5 of Combo1's list is "jpeg" (htm, html, shtml, dhtml, gif, jpeg), which then appears
    // as the link's extension.
    QTest::newRow("file type picked from the list")
        << "Combo1"
        << "" << 5 << "jpeg" << QByteArray("<a href=\"Word.jpeg\">Word</a>");
    // Index 3 of Combo2's list is "_top", the item windowShape checks.
    QTest::newRow("target picked from the list")
        << "Combo2"
        << "" << 3 << "_top" << QByteArray("<a href=\"Word.html\" target=\"_top\">Word</a>");
}

void TestForm1::comboTakesTextAsTyped()
{
    QFETCH(QString, combo);
    QFETCH(QString, typed);
    QFETCH(int, picked);
    QFETCH(QString, boxText);
    QFETCH(QByteArray, entry);

    // One word in Text1 gives one link line to look for on the page.
    typeText(QStringLiteral("Word"));
    auto *box = m_->form->findChild<QComboBox *>(combo);
    QVERIFY(box);
    box->setFocus();
    // Select all and Delete empty the box, so the typed keys are all it holds.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->currentText(), QString());
    QTest::keyClicks(box, typed);
    if (picked >= 0) {
        // The item is picked with a mouse click inside the popup list, as a user would pick it.
        box->showPopup();
        QAbstractItemView *list = box->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QRect item = list->visualRect(list->model()->index(picked, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        // The popup closes on its own after the click; the test waits until it is hidden.
        QTRY_VERIFY(!list->window()->isVisible());
    }
    // Leaving the box must not match the list either.
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(!box->hasFocus());
    clickRun();
    // Checked after the run, so neither leaving the box nor the run has altered its text.
    QCOMPARE(box->currentText(), boxText);
    const QByteArray page = readBytes(pagePath());
    // The page must hold the expected link line followed by CR LF; on failure the whole page is
    // printed.
    QVERIFY2(page.contains(entry + "\r\n"), page.constData());
}

void TestForm1::longOneLineText_data()
{
    QTest::addColumn<QString>("box");

    QTest::newRow("Text2, the divider") << "Text2";
    QTest::newRow("Text3, the path") << "Text3";
    QTest::newRow("Combo1, the file type") << "Combo1";
    QTest::newRow("Combo2, the target") << "Combo2";
}

void TestForm1::longOneLineText()
{
    QFETCH(QString, box);

    // Beyond the 32,767 characters a one-line box of the toolkit takes by default.
    QString longText;
    // Numbers and dashes, "0-1-2-…", until at least 40,000 characters; all ASCII, so toLatin1
    // below gives the same bytes.
    for (int i = 0; longText.size() < 40'000; ++i)
        longText += QString::number(i) + u'-';
    const bool divider = box == u"Text2";
    // For Text2 the divider option is selected so that Text2 is enabled, and the long text in
    // Text1 sits between "a" and "b", making that text the divider.
    if (divider) {
        QTest::mouseClick(child<QRadioButton>("opDivider(2)"), Qt::LeftButton);
        child<QPlainTextEdit>("Text1")->setPlainText(u'a' + longText + u'b');
    } else {
        // One word "w" in Text1 gives a single link in which the pasted path, file type or target
        // appears.
        typeText(QStringLiteral("w"));
    }
    QWidget *widget = m_->form->findChild<QWidget *>(box);
    QVERIFY(widget && widget->isEnabled());
    widget->setFocus();
    // Select all and Delete empty the box, so the pasted text is its whole content.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QApplication::clipboard()->setText(longText);
    // Wayland keeps the clipboard per seat, and the headless compositor of the test run has none.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        && QApplication::clipboard()->text() != longText)
        QSKIP("no clipboard without a seat");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    clickRun();

    const QByteArray page = readBytes(pagePath());
    const QByteArray bytes = longText.toLatin1();
    if (divider) {
        // The long divider splits "a…b" into exactly the two words a and b.
        QCOMPARE(linkedWords(page), (QStringList{"a", "b"}));
    } else if (box == u"Text3") {
        QVERIFY(page.contains("<a href=\"" + bytes + "w.html\">w</a>\r\n"));
    } else if (box == u"Combo1") {
        QVERIFY(page.contains("<a href=\"w." + bytes + "\">w</a>\r\n"));
    } else {
        QVERIFY(page.contains("<a href=\"w.html\" target=\"" + bytes + "\">w</a>\r\n"));
    }
}

void TestForm1::enterPressesFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");

    // Each button is pressed by Return and by keypad Enter, six rows in all.
    for (const char *button : {"Run", "Change", "Ok"}) {
        QTest::addRow("%s, Return", button) << button << int(Qt::Key_Return) << false;
        QTest::addRow("%s, keypad Enter", button) << button << int(Qt::Key_Enter) << true;
    }
}

void TestForm1::enterPressesFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(bool, keypad);
    // Keypad Enter carries the keypad modifier, as a real keypad key event would.
    const Qt::KeyboardModifiers modifiers = keypad ? Qt::KeypadModifier : Qt::NoModifier;

    if (button == u"Run") {
        typeText(QStringLiteral("a"));
        auto *run = child<QPushButton>("Command1");
        run->setFocus();
        QCOMPARE(QApplication::focusWidget(), run);
        QTest::keyClick(run, Qt::Key(key), modifiers);
        // A small text is composed within the key press, so the page and the result window exist
        // as soon as the key click returns.
        QVERIFY(QFile::exists(pagePath()));
        QVERIFY(resultWindow());
    } else if (button == u"Change") {
        // Option2(1) enables Command2, which is disabled at start.
        QTest::mouseClick(child<QRadioButton>("Option2(1)"), Qt::LeftButton);
        auto *change = child<QPushButton>("Command2");
        change->setFocus();
        QCOMPARE(QApplication::focusWidget(), change);
        // An answer with no path; the request is recorded either way, so the dialog's title can be
        // checked.
        m_->fileDialog.answers = {{std::nullopt, -1}};
        QTest::keyClick(change, Qt::Key(key), modifiers);
        QCOMPARE(m_->fileDialog.requests.size(), 1);
        QCOMPARE(m_->fileDialog.requests.front().title, QStringLiteral("Load pattern"));
    } else {
        QPointer<QWidget> about = m_->about();
        QVERIFY(about);
        auto *ok = about->findChild<QPushButton *>(QStringLiteral("Command1"));
        // The About window is activated explicitly, so that Ok, its focus widget, receives the
        // key.
        about->activateWindow();
        // Not qWaitForWindowActive: a transient window counts as active with its parent. Not the
        // focus window either: a headless Wayland compositor activates none (guitestmain.h).
        QTRY_COMPARE(QApplication::activeWindow(), about.data());
        QCOMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(ok, Qt::Key(key), modifiers);
        // Ok pressed by key re-enables the main window and closes the About window, as a click
        // does.
        QVERIFY(m_->form->isEnabled());
        QTRY_VERIFY(!about);
    }
}

void TestForm1::captionsShareOneFont()
{
    QList<QWidget *> captions;
    // Labels, buttons of every kind and group boxes carry captions.
    const auto isCaption = [](QWidget *widget) {
        return qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget)
               || qobject_cast<QGroupBox *>(widget);
    };
    for (QWidget *widget : m_->form->centralWidget()->findChildren<QWidget *>()) {
        if (isCaption(widget))
            captions << widget;
    }
    // The count of caption widgets in the main window's client area, so that a widget dropped from
    // the search is noticed.
    QCOMPARE(captions.size(), 4 + 4 + 11 + 2 + 2);
    // The About window's own look gives the name, the version and the addresses their fonts;
    // its other lines and its button are written as the main window's.
    QPointer<QWidget> about = m_->about();
    QVERIFY(about);
    // These three of the About window are compared as well; its other labels have fonts of their
    // own.
    for (const char *name : {"Label1(3)", "Label1(4)", "Command1"})
        captions << about->findChild<QWidget *>(QLatin1StringView(name));

    // The first caption's font is the reference each caption is compared against.
    const QFont font = captions.front()->font();
    for (QWidget *widget : std::as_const(captions)) {
        // "window.widget" identifies the failing caption in the message.
        const QString name = widget->window()->objectName() + u'.' + widget->objectName();
        QVERIFY2(widget->font() == font,
                 qPrintable(name + u' ' + widget->font().toString() + QStringLiteral(" is not ")
                            + font.toString()));
        // The caption fits its widget, and its text ends before the next control on its line.
        int needed = 0;
        int room = widget->width();
        // Room per kind: a label's contents rect, a group box's width less 16, a push button's
        // width less 8; option buttons and check boxes compare their size hint with their full
        // width.
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            needed = label->fontMetrics().horizontalAdvance(label->text());
            room = label->contentsRect().width();
        } else if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
            needed = frame->fontMetrics().horizontalAdvance(frame->title());
            room = frame->width() - 16;
        } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            needed = button->fontMetrics().horizontalAdvance(button->text());
            room = button->width() - 8;
        } else {
            needed = widget->sizeHint().width();
        }
        QVERIFY2(needed <= room,
                 qPrintable(QStringLiteral("%1 needs %2, has %3").arg(name).arg(needed).arg(room)));
        // A sibling counts when it is further right and overlaps the caption vertically. A caption
        // at x = 10 needing 60 pixels next to a box at x = 65 fails, since 10 + 60 = 70 > 65.
        for (QObject *object : widget->parentWidget()->children()) {
            auto *sibling = qobject_cast<QWidget *>(object);
            if (sibling && sibling != widget && sibling->isVisibleTo(widget->window())
                && sibling->x() > widget->x() && sibling->y() < widget->geometry().bottom()
                && sibling->geometry().bottom() > widget->y()) {
                QVERIFY2(widget->x() + needed <= sibling->x(),
                         qPrintable(name + QStringLiteral(" runs into ") + sibling->objectName()));
            }
        }
    }
    // Closed here so that the fixture's cleanup does not meet an open About window.
    about->close();
}

void TestForm1::closeBoxWhileAboutOpen()
{
    typeText(QStringLiteral("a"));
    clickRun();
    QVERIFY(QFile::exists(pagePath()));
    QPointer<QWidget> about = m_->about();
    QVERIFY(about);
    // The window system's close box reaches the window even while it is disabled.
    m_->form->windowHandle()->close();
    // While the About window is open, the close is refused: the window stays visible and the page
    // stays.
    QVERIFY(m_->form->isVisible());
    QVERIFY(QFile::exists(pagePath()));

    QTest::mouseClick(about->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    // After Ok the same close goes through: the window hides and the page file is removed.
    m_->form->windowHandle()->close();
    QVERIFY(!m_->form->isVisible());
    QVERIFY(!QFile::exists(pagePath()));
}

void TestForm1::runHoldsWindowWithBusyCursor_data()
{
    QTest::addColumn<QString>("text");
    // Small texts finish within the click; big ones are composed while the window keeps handling
    // events.
    QTest::addColumn<bool>("beside");    // composed beside the window, which answers meanwhile
    QTest::addColumn<bool>("pageFails"); // the page's place is taken by a folder

    QTest::newRow("small text") << QStringLiteral("a\nb") << false << false;
    QTest::newRow("small text, page cannot be written") << QStringLiteral("a") << false << true;
    QTest::newRow("big text") << bigText(QStringLiteral("w")) << true << false;
    QTest::newRow("big text, page cannot be written")
        << bigText(QStringLiteral("w")) << true << true;
}

void TestForm1::runHoldsWindowWithBusyCursor()
{
    QFETCH(QString, text);
    QFETCH(bool, beside);
    QFETCH(bool, pageFails);

    loadText(text);
    // A folder created at the page's path makes writing the page fail.
    if (pageFails)
        QVERIFY(QDir().mkdir(pagePath()));
    auto *run = child<QPushButton>("Command1");
    // The spy is created before the click so that a run finishing within it is still counted.
    QSignalSpy finished(m_->form.get(), &Form1::runFinished);
    QTest::mouseClick(run, Qt::LeftButton);
    if (beside) {
        // The click has returned and the page is still being composed.
        QVERIFY(finished.isEmpty());
        QVERIFY(m_->form->isRunning());
        QVERIFY(cursorBusy());
        QVERIFY(!run->isEnabled());
        QVERIFY(finished.wait(ViewTimeoutMs));
    }
    // Exactly one runFinished per run, whether it succeeded or failed.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!m_->form->isRunning());
    // No override cursor is left once the run has ended.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(run->isEnabled());
    QCOMPARE(m_->messages.shown.size(), pageFails ? 1 : 0);
    if (pageFails) {
        // The cursor is back before the message: the user may answer it.
        QVERIFY(!m_->messages.shown.front().busyCursor);
        QVERIFY(!resultWindow());
    } else {
        QVERIFY(resultWindow());
        // One link per line: "a\nb" has one line break and gives two links.
        QCOMPARE(linkedWords(readBytes(pagePath())).size(), text.count(u'\n') + 1);
    }
}

void TestForm1::closeDuringBigRun_data()
{
    QTest::addColumn<bool>("exit"); // "Exit" in the menu, or the close box

    QTest::newRow("close box") << false;
    QTest::newRow("Exit") << true;
}

void TestForm1::closeDuringBigRun()
{
    QFETCH(bool, exit);

    // A big text ensures the run is still going when the close arrives.
    loadText(bigText(QStringLiteral("w")));
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    QVERIFY(m_->form->isRunning());
    if (exit) {
        // Queued so that the exit action fires inside the event loop that exec() starts.
        QTimer::singleShot(0, this, [this] { action("mnuExit")->trigger(); });
        QCOMPARE(QApplication::exec(), 0);
    } else {
        QVERIFY(m_->form->close());
    }
    // The page being composed is not left behind, nor shown once it is done.
    QVERIFY(!m_->form->isRunning());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!QFileInfo::exists(pagePath()));
    // Events still queued are handled, so a late completion would show up in the checks that
    // follow.
    QCoreApplication::processEvents();
    QVERIFY(!resultWindow());
    QVERIFY(!QFileInfo::exists(pagePath()));
    QCOMPARE(m_->messages.shown.size(), 0);
}

void TestForm1::secondRunWhileComposing()
{
    const QString first = bigText(QStringLiteral("first"));
    loadText(first);
    auto *run = child<QPushButton>("Command1");
    QSignalSpy finished(m_->form.get(), &Form1::runFinished);
    QTest::mouseClick(run, Qt::LeftButton);
    QVERIFY(m_->form->isRunning());
    // The text changed and "Run" clicked again while the first page is composed: the click
    // finds "Run" disabled, and the first page comes whole.
    child<QPlainTextEdit>("Text1")->setPlainText(QStringLiteral("second"));
    QTest::mouseClick(run, Qt::LeftButton);
    QVERIFY(finished.wait(ViewTimeoutMs));
    // The page holds all 40,000 "first" words and nothing of the new text.
    QCOMPARE(linkedWords(readBytes(pagePath())), first.split(u'\n'));
    // The second click started nothing: only one run has finished.
    QCOMPARE(finished.size(), 1);
    // The text typed meanwhile is kept, and the next Run takes it.
    clickRun();
    QCOMPARE(linkedWords(readBytes(pagePath())), QStringList{QStringLiteral("second")});
    QCOMPARE(finished.size(), 2);
}

void TestForm1::bigLoadLeavesWindowAnswering_data()
{
    QTest::addColumn<QString>("box");

    QTest::newRow("Load into Text1") << QStringLiteral("Text1");
    QTest::newRow("Change into Text4") << QStringLiteral("Text4");
}

void TestForm1::bigLoadLeavesWindowAnswering()
{
    QFETCH(QString, box);

    // A hundred thousand lines, so the load is still going when the command returns.
    const QString text = bigText(QStringLiteral("w"), 100'000);
    m_->fileDialog.answers = {{m_->writeFile(QStringLiteral("big.txt"), text.toUtf8())}};
    // loadFinished is spied before the command, so a load finishing early is still counted.
    QSignalSpy finished(m_->form.get(), &Form1::loadFinished);
    if (box == u"Text1") {
        // Text1 is filled through the menu's Load command; Text4 through Change, which Option2(1)
        // enables first.
        action("mnuLoad")->trigger();
    } else {
        QTest::mouseClick(child<QRadioButton>("Option2(1)"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>("Command2"), Qt::LeftButton);
    }
    // The command has returned and the text is still going in: busy, but answering.
    QVERIFY(m_->form->isLoading());
    QVERIFY(cursorBusy());
    auto *edit = child<QPlainTextEdit>(qPrintable(box));
    // The target box is read-only while the text is going in.
    QVERIFY(edit->isReadOnly());
    QVERIFY(!child<QPushButton>("Command1")->isEnabled());
    // The Load command stays enabled only while Text4 is the box being filled.
    QCOMPARE(action("mnuLoad")->isEnabled(), box != u"Text1");
    QVERIFY(!child<QPushButton>("Command2")->isEnabled());
    // The window keeps answering during the load: the About window opens and its Ok closes it.
    QPointer<QWidget> about = m_->about();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QTest::mouseClick(about->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);

    // LoadTimeoutMs is the fixture's limit for loads this big.
    QVERIFY(finished.wait(MainWindowFixture::LoadTimeoutMs));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!m_->form->isLoading());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!edit->isReadOnly());
    QVERIFY(child<QPushButton>("Command1")->isEnabled());
    QVERIFY(action("mnuLoad")->isEnabled());
    // Change is enabled again only when Option2(1) is selected, which is the Text4 row.
    QCOMPARE(child<QPushButton>("Command2")->isEnabled(), box == u"Text4");
    QVERIFY(edit->toPlainText() == text); // not QCOMPARE: a failure would print it all
    // Nothing to undo: the loaded text is the box's start.
    QVERIFY(!edit->document()->isUndoAvailable());
    QCOMPARE(edit->textCursor().position(), 0);
}

void TestForm1::editAfterLoadReachesPage_data()
{
    // Keys typed at the start of the loaded text, optionally followed by deleting its first line.
    QTest::addColumn<QString>("keys"); // typed at the start of the loaded text
    QTest::addColumn<bool>("deleteFirstLine");
    QTest::addColumn<QString>("firstWord");

    QTest::newRow("typed") << QStringLiteral("x") << false << QStringLiteral("xw0");
    QTest::newRow("line deleted") << QString() << true << QStringLiteral("w1");
}

void TestForm1::editAfterLoadReachesPage()
{
    QFETCH(QString, keys);
    QFETCH(bool, deleteFirstLine);
    QFETCH(QString, firstWord);

    loadText(bigText(QStringLiteral("w")));
    clickRun();
    // The first run shows the loaded text as it came: "w0" first.
    QCOMPARE(linkedWords(readBytes(pagePath())).value(0), QStringLiteral("w0"));
    auto *text1 = child<QPlainTextEdit>("Text1");
    text1->setFocus();
    // Ctrl+Home puts the cursor at the very start of the text.
    QTest::keyClick(text1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(text1, keys);
    if (deleteFirstLine) {
        // Shift+Down selects from the start of the text to the start of the next line, so Delete
        // removes "w0" with its line break.
        QTest::keyClick(text1, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(text1, Qt::Key_Delete);
    }
    clickRun();
    const QStringList words = linkedWords(readBytes(pagePath()));
    QCOMPARE(words.value(0), firstWord);
    // Typing "x" joins it to the first word, "xw0", keeping 40,000 words; deleting the first line
    // leaves 39,999, starting with "w1".
    QCOMPARE(words.size(), deleteFirstLine ? 39'999 : 40'000);
}

QUENVAR_GUI_TEST_MAIN(TestForm1)
#include "tst_form1.moc"
