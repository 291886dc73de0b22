/*
 * Drives the main window through its real controls: menu actions are triggered, radio buttons and
 * push buttons get mouse clicks and Text1 gets key presses, so the window's own slots run as they
 * do for a user. Commands that start a load set a spy on loadFinished before acting, and
 * waitForText then waits only while the window still says it is loading. runAndWait waits in the
 * same way on the result window's web view. dropText sends a drag-enter and then a drop to a box's
 * viewport.
 */
#include "mainwindowfixture.h"

#include "ui/form2.h"
#include "viewwait.h"

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include <optional>

// Members are built in declaration order and form is declared last, so chooser, messages and page
// already exist when Form1 takes them.
MainWindowFixture::MainWindowFixture()
    : form(std::make_unique<Quenvar::Form1>(chooser, messages, page))
{
    form->show();
}

QPlainTextEdit *MainWindowFixture::box(const QString &name) const
{
    return form->findChild<QPlainTextEdit *>(name);
}

void MainWindowFixture::load()
{
    // The spy is made before the trigger, so a loadFinished emitted inside the trigger call is
    // still counted.
    QSignalSpy finished(form.get(), &Quenvar::Form1::loadFinished);
    form->findChild<QAction *>(QStringLiteral("mnuLoad"))->trigger();
    waitForText(finished);
}

void MainWindowFixture::waitForText(QSignalSpy &finished) const
{
    // There is no wait when the load ended inside the click or the signal has already come;
    // otherwise it waits up to LoadTimeoutMs, and a timeout only warns, so the caller goes on.
    if (form->isLoading() && finished.isEmpty() && !finished.wait(LoadTimeoutMs))
        qWarning("the text was not loaded whole");
}

void MainWindowFixture::usePattern()
{
    auto *on = form->findChild<QRadioButton *>(QStringLiteral("Option2(1)"));
    if (!on->isChecked())
        QTest::mouseClick(on, Qt::LeftButton);
}

bool MainWindowFixture::change()
{
    usePattern();
    auto *button = form->findChild<QPushButton *>(QStringLiteral("Command2"));
    // If the button is still disabled after usePattern, nothing is clicked and no spy is made.
    if (!button->isEnabled())
        return false;
    QSignalSpy finished(form.get(), &Quenvar::Form1::loadFinished);
    QTest::mouseClick(button, Qt::LeftButton);
    waitForText(finished);
    return true;
}

bool MainWindowFixture::run(const QStringList &lines)
{
    QPlainTextEdit *text1 = box(QStringLiteral("Text1"));
    text1->clear();
    // A Return key press goes between lines, never after the last: {"a", "b"} types a, Return, b.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(text1, Qt::Key_Return);
        QTest::keyClicks(text1, lines[i]);
    }
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    // Success here means only that a result window exists, not that its page has loaded.
    return form->resultWindow().window() != nullptr;
}

QWebEngineView *MainWindowFixture::runAndWait()
{
    // A window already open loads the new page in its view: the spy must be there before.
    std::optional<QSignalSpy> loaded;
    if (Quenvar::Form2 *open = form->resultWindow().window())
        loaded.emplace(open->webView(), &QWebEngineView::loadFinished);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    Quenvar::Form2 *shown = form->resultWindow().window();
    if (!shown) {
        qWarning("Run opened no result window");
        return nullptr;
    }
    // A new window's load ends in a later pass of the event loop, so this spy is in time.
    if (!loaded)
        loaded.emplace(shown->webView(), &QWebEngineView::loadFinished);
    // Null also when waitForLoad reports that no load finished.
    return waitForLoad(*loaded) ? shown->webView() : nullptr;
}

bool MainWindowFixture::save()
{
    Quenvar::Form2 *result = form->resultWindow().window();
    if (!result)
        return false;
    result->findChild<QAction *>(QStringLiteral("mnuSave"))->trigger();
    return true;
}

QWidget *MainWindowFixture::about()
{
    form->findChild<QAction *>(QStringLiteral("mnuAbout"))->trigger();
    // Only a visible top-level widget named Form3 counts, so an About window hidden earlier is not
    // returned.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"Form3" && window->isVisible())
            return window;
    }
    return nullptr;
}

bool dropText(QPlainTextEdit &box, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QWidget *viewport = box.viewport();
    // The centre of the viewport keeps the drop point inside the text area.
    const QPoint at = viewport->rect().center();
    // The enter event is sent first, as in a real drag; the answer to the drop event alone gives
    // the result.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}
