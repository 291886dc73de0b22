#pragma once

#include "dialogs/filechooser.h"
#include "dialogs/filedialogrecord.h"
#include "files/temporarypage.h"
#include "scripteddialogs.h"
#include "testfiles.h"
#include "ui/form1.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

QT_BEGIN_NAMESPACE
class QPlainTextEdit;
class QSignalSpy;
class QWebEngineView;
QT_END_NAMESPACE

// The main window shown with the program-wide record, wired to scripted dialogs, with its page in
// a fresh folder; and the user's commands on it as the real controls take them.

class QPlainTextEdit;

// Drops text on box as a drag from another program would; whether the box took it.
bool dropText(QPlainTextEdit &box, const QString &text);

struct MainWindowFixture
{
    MainWindowFixture();

    QString pagePath() const { return dir.filePath(QStringLiteral("temp.html")); }
    // Writes a file in the folder and gives its path.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        return ::writeFile(dir, name, bytes);
    }

    QPlainTextEdit *box(const QString &name) const;
    // "Load" in the menu; a big text is in the box whole when this returns.
    void load();
    // Waits for a load that goes on from the event loop, on the window's loadFinished.
    void waitForText(QSignalSpy &finished) const;
    // A big text goes into its box in pieces; on a busy machine a minute is ample.
    static constexpr int LoadTimeoutMs = 60000;
    // "True" in the Pattern frame, which enables "Change" and Text4.
    void usePattern();
    // "Change", after choosing "True" in the Pattern frame; false when it cannot be clicked.
    bool change();
    // Types lines into Text1 and clicks "Run"; true once the result window is there.
    bool run(const QStringList &lines);
    // Clicks "Run" with what the boxes hold and waits until the result window has loaded the
    // page; its view, or null (with a warning) when no page came.
    QWebEngineView *runAndWait();
    // "Save" in the result window's menu; false without a result window.
    bool save();
    // "About..." in the menu; the About window it opened, or null.
    QWidget *about();

    QTemporaryDir dir;
    Quenvar::TemporaryPage page{dir.path(), dir.path()};
    ScriptedFileDialog fileDialog;
    ScriptedMessageBoxes messages;
    Quenvar::FileDialogRecord record;
    Quenvar::FileChooser chooser{record, fileDialog};
    std::unique_ptr<Quenvar::Form1> form;
};
