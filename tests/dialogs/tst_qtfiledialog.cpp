/*
 * Tests QtFileDialog and QtMessageBoxes by driving the real Qt dialogs while their blocking exec
 * runs. Before each exec a timer is started that polls QApplication::activeModalWidget every 20
 * ms, for up to 250 tries. Once the dialog shows, the timer finds its child widgets by object
 * name, then records what the dialog shows or focuses and presses a button. If the dialog is still
 * open two seconds later, the timer rejects it so exec always returns. Observations are kept in
 * plain variables or a Seen and checked only after exec has returned.
 */
#include "dialogs/filechooser.h"
#include "dialogs/qtfiledialog.h"
#include "dialogs/qtmessageboxes.h"
#include "guitestmain.h"
#include "testfiles.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace Quenvar;

// Lets QTest data columns carry these two types so that QFETCH can read them back.
Q_DECLARE_METATYPE(Quenvar::FileFilterList)
Q_DECLARE_METATYPE(Quenvar::FileDialogRequest::Kind)

namespace {

// Finds the file dialog's button with the standard id button after putting name in its name box.
std::function<QPushButton *(QDialog &)> nameAndButton(const QString &name, int button)
{
    // Captures by value because the function runs later, from a timer, after nameAndButton has
    // returned. It returns null when the dialog lacks either named child, and then
    // pressOnNextDialog presses nothing and reports false.
    return [name, button](QDialog &dialog) -> QPushButton * {
        auto *nameEdit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (!nameEdit || !buttons)
            return nullptr;
        // Set rather than typed: typing opens the name completer's popup whenever the folder's
        // model is ready, and that popup would take the key meant for the button.
        nameEdit->setText(name);
        // The int column goes back to a StandardButton here; a box without that button gives null.
        return buttons->button(QDialogButtonBox::StandardButton(button));
    };
}

// A request titled "Load" with the text filters, starting in dir.
FileDialogRequest loadRequestIn(const QTemporaryDir &dir, FileDialogRequest::Kind kind)
{
    // Leaves owner and filterIndex as FileDialogRequest's defaults.
    FileDialogRequest request;
    request.kind = kind;
    request.title = QStringLiteral("Load");
    request.filters = loadTextFilters();
    request.startFolder = dir.path();
    return request;
}

// What the open dialog showed, gathered while it is up and compared once it has closed, so that
// a failed check cannot leave a modal dialog waiting.
struct Seen
{
    bool found = false;
    QString title;
    QString folder;
    QStringList filterTexts;
    // Stays -1 when no fileTypeCombo was found, so the comparison with the expected index fails
    // instead of passing by chance.
    int filterOnOpening = -1;
    QString selectedFilterOnOpening;
    QStringList listed; // enabled rows of the file list once every expected name came
    // Also -1 without a combo.
    int filterAfterSelecting = -1;
    bool closedByButton = false;
    QStringList otherDialogs; // windows the file dialog opened over itself, by title
};

// Reads only the rows under the view's root index, that is, the folder on show. Rows the model
// marks disabled are skipped. The result is sorted, so the comparison does not depend on the
// view's sort order.
QStringList enabledNames(const QListView *view)
{
    QStringList names;
    const QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (index.flags() & Qt::ItemIsEnabled)
            names << index.data().toString();
    }
    names.sort();
    return names;
}

} // namespace

class TestQtFileDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosesThroughTheRealDialog_data();
    void choosesThroughTheRealDialog();
    void enterPressesFocusedFileDialogButton_data();
    void enterPressesFocusedFileDialogButton();
    void enterPressesFocusedMessageBoxButton_data();
    void enterPressesFocusedMessageBoxButton();
    void storesNothing_data();
    void storesNothing();

private:
    // Gives the focus to a button of the next modal dialog and presses the key on it; false when
    // no dialog came up or the button did not take the focus.
    void pressOnNextDialog(const std::function<QPushButton *(QDialog &)> &button, int key,
                           bool keypad, bool &pressed);
};

// The timer lives on the heap with this as its parent because the function returns before the
// dialog exists, and the event loop inside exec drives it. The counter sits in a shared_ptr
// because the by-value lambda cannot change a captured int. 250 tries of 20 ms give up after about
// five seconds.
void TestQtFileDialog::pressOnNextDialog(const std::function<QPushButton *(QDialog &)> &button,
                                         int key, bool keypad, bool &pressed)
{
    pressed = false;
    auto *poll = new QTimer(this);
    poll->setInterval(20);
    auto attempts = std::make_shared<int>(0);
    // pressed is captured by reference, and every caller keeps it alive until after exec returns.
    connect(poll, &QTimer::timeout, this, [=, &pressed] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            if (++*attempts > 250)
                poll->deleteLater();
            return;
        }
        // Stops first, because the qWaitFor calls below spin the event loop and would otherwise
        // run this handler again on the same dialog.
        poll->stop();
        poll->deleteLater();
        QPushButton *target = button(*dialog);
        if (target) {
            // Under load the dialog may not be active yet, and Open stays disabled until the
            // dialog's file model has read the folder.
            dialog->activateWindow();
            (void)QTest::qWaitFor(
                [dialog, target] { return dialog->isActiveWindow() && target->isEnabled(); }, 5000);
            target->setFocus();
            // Records whether the focus took before the key is sent; the check below clears it
            // again if the dialog stays open.
            pressed = QApplication::focusWidget() == target;
            // The keypad modifier is what tells keypad Enter apart from the main Enter key.
            QTest::keyClick(target, Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
        }
        // A key that did nothing must not leave the dialog waiting for ever.
        if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 2000)) {
            pressed = false;
            dialog->reject();
        }
    });
    poll->start();
}

// Each Cancel row puts the focus on Cancel, so passing shows that Enter presses the focused button
// rather than the default Open or Save.
void TestQtFileDialog::enterPressesFocusedFileDialogButton_data()
{
    QTest::addColumn<FileDialogRequest::Kind>("kind");
    QTest::addColumn<int>("button"); // QDialogButtonBox::StandardButton
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("typed");

    const auto open = FileDialogRequest::Kind::Open;
    const auto save = FileDialogRequest::Kind::Save;
    QTest::newRow("Open, Return") << open << int(QDialogButtonBox::Open) << int(Qt::Key_Return)
                                  << false << "c.txt";
    QTest::newRow("Open, keypad Enter")
        << open << int(QDialogButtonBox::Open) << int(Qt::Key_Enter) << true << "c.txt";
    QTest::newRow("Cancel of open, Return")
        << open << int(QDialogButtonBox::Cancel) << int(Qt::Key_Return) << false << "c.txt";
    QTest::newRow("Save, keypad Enter")
        << save << int(QDialogButtonBox::Save) << int(Qt::Key_Enter) << true << "new.html";
    QTest::newRow("Cancel of save, keypad Enter")
        << save << int(QDialogButtonBox::Cancel) << int(Qt::Key_Enter) << true << "new.html";
}

// For Open the typed name c.txt exists; for Save, new.html does not, and the answer must still be
// that path in the folder.
void TestQtFileDialog::enterPressesFocusedFileDialogButton()
{
    QFETCH(FileDialogRequest::Kind, kind);
    QFETCH(int, button);
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(QString, typed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty c.txt is enough for the Open rows to name an existing file.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("c.txt")), {}));
    const FileDialogRequest request = loadRequestIn(dir, kind);

    bool pressed = false;
    // Must come before exec, which blocks until the dialog closes.
    pressOnNextDialog(nameAndButton(typed, button), key, keypad, pressed);
    int shown = -1;
    QtFileDialog fileDialog(false);
    const std::optional<QString> answer = fileDialog.exec(request, shown);

    QVERIFY2(pressed, "the button did not take the key, or the dialog stayed open");
    if (button == QDialogButtonBox::Cancel) {
        QVERIFY(!answer.has_value());
    } else {
        QVERIFY(answer.has_value());
        // Absolute paths are compared, so a differently formed path to the same file still
        // matches.
        QCOMPARE(QFileInfo(*answer).absoluteFilePath(), QDir(dir.path()).absoluteFilePath(typed));
    }
}

// All rows press with Space, so only the chosen button and the dialog kind vary.
void TestQtFileDialog::storesNothing_data()
{
    QTest::addColumn<FileDialogRequest::Kind>("kind");
    QTest::addColumn<int>("button"); // QDialogButtonBox::StandardButton

    const auto open = FileDialogRequest::Kind::Open;
    const auto save = FileDialogRequest::Kind::Save;
    QTest::newRow("Load, Cancel") << open << int(QDialogButtonBox::Cancel);
    QTest::newRow("Load, Open") << open << int(QDialogButtonBox::Open);
    QTest::newRow("Save, Save") << save << int(QDialogButtonBox::Save);
}

// The program keeps no settings between runs: the dialog's history and last folder are not
// written to the user's configuration, where the next run would find them.
void TestQtFileDialog::storesNothing()
{
    QFETCH(FileDialogRequest::Kind, kind);
    QFETCH(int, button);

    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString userConfig =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Points user-scope QSettings in both formats at an empty temporary folder, so any setting
    // written during the dialog lands there.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, config.path());
    // The guard restores the user's path even when a QVERIFY returns early.
    const auto restore = qScopeGuard([&] {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, userConfig);
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("c.txt")), {}));
    const FileDialogRequest request = loadRequestIn(dir, kind);

    bool pressed = false;
    pressOnNextDialog(nameAndButton(QStringLiteral("c.txt"), button), Qt::Key_Space, false,
                      pressed);
    int shown = -1;
    {
        QtFileDialog fileDialog(false);
        const std::optional<QString> answer = fileDialog.exec(request, shown);
        QCOMPARE(answer.has_value(), button != QDialogButtonBox::Cancel);
    }
    QVERIFY2(pressed, "the button did not take the key, or the dialog stayed open");
    // Any file or folder at all counts as a stored setting.
    QCOMPARE(folderEntries(config.path()), QStringList());
}

void TestQtFileDialog::enterPressesFocusedMessageBoxButton_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<int>("button"); // QMessageBox::StandardButton
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");

    QTest::newRow("OK, Return") << false << int(QMessageBox::Ok) << int(Qt::Key_Return) << false;
    QTest::newRow("OK, keypad Enter")
        << false << int(QMessageBox::Ok) << int(Qt::Key_Enter) << true;
    QTest::newRow("Yes, keypad Enter")
        << true << int(QMessageBox::Yes) << int(Qt::Key_Enter) << true;
    // Enter presses the focused button, not the default one.
    QTest::newRow("No, Return") << true << int(QMessageBox::No) << int(Qt::Key_Return) << false;
    QTest::newRow("No, keypad Enter") << true << int(QMessageBox::No) << int(Qt::Key_Enter) << true;
}

void TestQtFileDialog::enterPressesFocusedMessageBoxButton()
{
    QFETCH(bool, question);
    QFETCH(int, button);
    QFETCH(int, key);
    QFETCH(bool, keypad);

    // The box gets a shown, exposed owner to sit over.
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    bool pressed = false;
    pressOnNextDialog(
        [&](QDialog &dialog) -> QPushButton * {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            return box ? qobject_cast<QPushButton *>(
                       box->button(QMessageBox::StandardButton(button)))
                       : nullptr;
        },
        key, keypad, pressed);
    QtMessageBoxes messages;
    if (question) {
        const bool yes =
            messages.criticalYesNo(&owner, QStringLiteral("Save"), QStringLiteral("Replace?"));
        // The Yes rows expect true and the No rows expect false.
        QCOMPARE(yes, button == QMessageBox::Yes);
    } else {
        // critical gives no answer, so only pressed is checked.
        messages.critical(&owner, QStringLiteral("Error"), QStringLiteral("Failed."));
    }
    QVERIFY2(pressed, "the button did not take the key, or the box stayed open");
}

// openOn is the filter index the dialog must open on, listed the enabled names shown under it,
// pick the filter index selected next, and typed the name entered.
void TestQtFileDialog::choosesThroughTheRealDialog_data()
{
    QTest::addColumn<FileDialogRequest::Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<FileFilterList>("filters");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<int>("openOn");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("pick");
    QTest::addColumn<QString>("typed"); // empty: the user cancels

    const QStringList patternDescriptions{"Text documents (*.txt)", "HTML document (*.htm;*.html)",
                                          "All files (*.*)"};
    QTest::newRow("HTML lists both endings, then an existing file under All files")
        << FileDialogRequest::Kind::Open << "Load pattern" << loadPatternFilters()
        << patternDescriptions << 1 << QStringList{"a.htm", "b.html"} << 2 << "b.html";
    QTest::newRow("All files lists a name without a dot, a missing name comes back")
        << FileDialogRequest::Kind::Open << "Load pattern" << loadPatternFilters()
        << patternDescriptions << 2 << QStringList{"README", "a.htm", "b.html", "c.txt"} << 0
        << "missing.txt";
    QTest::newRow("Load opens on Text documents, then an HTML name under All files")
        << FileDialogRequest::Kind::Open << "Load" << loadTextFilters()
        << QStringList{"Text documents (*.txt)", "All files (*.*)"} << 0 << QStringList{"c.txt"}
        << 1 << "a.htm";
    // The program asks about replacing a file itself; the dialog must not ask first.
    QTest::newRow("Save over an existing name without the dialog's own question")
        << FileDialogRequest::Kind::Save << "Save" << saveFilters()
        << QStringList{"All files (*.*)"} << 0 << QStringList{"README", "a.htm", "b.html", "c.txt"}
        << 0 << "c.txt";
    // Cancelling after selecting index 1 still expects shown to be 1.
    QTest::newRow("Cancel after choosing another filter")
        << FileDialogRequest::Kind::Open << "Load pattern" << loadPatternFilters()
        << patternDescriptions << 0 << QStringList{"c.txt"} << 1 << "";
}

void TestQtFileDialog::choosesThroughTheRealDialog()
{
    QFETCH(FileDialogRequest::Kind, kind);
    QFETCH(QString, title);
    QFETCH(FileFilterList, filters);
    QFETCH(QStringList, descriptions);
    QFETCH(int, openOn);
    QFETCH(QStringList, listed);
    QFETCH(int, pick);
    QFETCH(QString, typed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // README, with no dot, shows whether All files (*.*) lists names without an extension.
    for (const char *name : {"a.htm", "b.html", "c.txt", "README"})
        QVERIFY(writeBytes(dir.filePath(QLatin1StringView(name)), {}));
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    FileDialogRequest request;
    request.kind = kind;
    request.owner = &owner;
    request.title = title;
    request.filters = filters;
    request.filterIndex = openOn;
    request.startFolder = dir.path();

    // Here the timer lives on the stack and the lambda captures by reference, since exec runs
    // inside this function.
    Seen seen;
    QTimer poll;
    poll.setInterval(20);
    int attempts = 0;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // After about five seconds it gives up; seen.found stays false and the first check
            // fails.
            if (++attempts > 250)
                poll.stop();
            return;
        }
        poll.stop();
        seen.found = true;
        seen.title = dialog->windowTitle();
        seen.folder = dialog->directory().absolutePath();
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (combo) {
            for (int i = 0; i < combo->count(); ++i)
                seen.filterTexts << combo->itemText(i);
            seen.filterOnOpening = combo->currentIndex();
        }
        // The selected filter's text is kept and mapped back to an index with filterPosition after
        // exec.
        seen.selectedFilterOnOpening = dialog->selectedNameFilter();
        if (list) {
            // The list fills from a thread of its own.
            (void)QTest::qWaitFor([&] { return enabledNames(list) == listed; }, 5000);
            seen.listed = enabledNames(list);
        }
        // Selects by the filter string QtFileDialog builds, and then reads the combo to check that
        // it moved to pick.
        dialog->selectNameFilter(QtFileDialog::qtNameFilter(filters[pick]));
        if (combo)
            seen.filterAfterSelecting = combo->currentIndex();
        if (nameEdit && buttons) {
            auto which = QDialogButtonBox::Cancel;
            if (!typed.isEmpty()) {
                // The name is typed key by key, and the button is then clicked with the mouse, so
                // a completer popup opened by typing cannot take the press.
                nameEdit->setFocus();
                nameEdit->clear();
                QTest::keyClicks(nameEdit, typed);
                which = kind == FileDialogRequest::Kind::Save ? QDialogButtonBox::Save
                                                              : QDialogButtonBox::Open;
            }
            if (QPushButton *button = buttons->button(which))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // False when the dialog stayed open after the click; rejecting lets exec return.
        seen.closedByButton = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 2000);
        if (!seen.closedByButton)
            dialog->reject(); // a refused name
    });
    poll.start();
    // Anything the file dialog opens over itself (its own overwrite question, a warning) is noted
    // and closed, or it would wait for an answer for ever.
    QTimer intruders;
    // Runs beside poll for the whole exec at 50 ms. Any modal QDialog that is not the file dialog,
    // such as a message box, has its title noted and is rejected.
    intruders.setInterval(50);
    connect(&intruders, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *box = qobject_cast<QDialog *>(modal);
        if (box && !qobject_cast<QFileDialog *>(box)) {
            seen.otherDialogs << box->windowTitle();
            box->reject();
        }
    });
    intruders.start();

    int shown = -1;
    QtFileDialog fileDialog(false);
    const std::optional<QString> answer = fileDialog.exec(request, shown);

    QVERIFY2(seen.found, "no file dialog came up");
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.folder, QDir(dir.path()).absolutePath());
    QCOMPARE(seen.filterTexts, descriptions);
    QCOMPARE(seen.filterOnOpening, openOn);
    // filterPosition turns the dialog's selected filter text back into the index into filters.
    QCOMPARE(QtFileDialog::filterPosition(filters, seen.selectedFilterOnOpening), openOn);
    QCOMPARE(seen.listed, listed);
    QCOMPARE(seen.filterAfterSelecting, pick);
    QCOMPARE(seen.otherDialogs, QStringList());
    QVERIFY(seen.closedByButton);
    // shown reports the filter in use when the dialog closed, and that holds for the cancel row
    // too.
    QCOMPARE(shown, pick);
    if (typed.isEmpty()) {
        QVERIFY(!answer.has_value());
    } else {
        QVERIFY(answer.has_value());
        QCOMPARE(QFileInfo(*answer).absoluteFilePath(), QDir(dir.path()).absoluteFilePath(typed));
    }
}

QUENVAR_GUI_TEST_MAIN(TestQtFileDialog)
#include "tst_qtfiledialog.moc"
