#pragma once

#include "core/pagesettings.h"
#include "core/splitwords.h"
#include "core/writeresult.h"
#include "files/filefilter.h"
#include "resultwindowhost.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

QT_BEGIN_NAMESPACE
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QThread;
QT_END_NAMESPACE

namespace Quenvar {

class FileChooser;
class MessageBoxes;
class TemporaryPage;
class TextBox;

// The main window: the text, every setting of a run, and the commands.
class Form1 : public QMainWindow
{
    Q_OBJECT

public:
    // The page is this instance's, written by "Run" and deleted on the way out.
    Form1(FileChooser &fileChooser, MessageBoxes &messages, TemporaryPage &page,
          QWidget *parent = nullptr);
    ~Form1() override;

    // The settings of a run as the controls hold them now.
    PageSettings pageSettings() const;
    // The divider of a run as the controls hold it now.
    QString divider() const;
    ResultWindowHost &resultWindow() { return m_resultWindow; }

    // Loads a text file into the text box as "Load" does with the file chosen.
    void openText(const QString &path);

    // Whether a "Run" is composing its page; runFinished follows.
    bool isRunning() const { return m_running; }
    // Whether a big text is going into a box; loadFinished follows.
    bool isLoading() const { return m_loads > 0; }

Q_SIGNALS:
    // A text being loaded into a box is there whole.
    void loadFinished();
    // A "Run" has ended: its page is handed to the result window, or the user was told why not.
    void runFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenu();
    void createControls();
    void setTabOrder();
    void nameForAccessibility();

    void run();
    // Ends a "Run" on every road: the cursor and "Run" back, then the page or why not.
    void finishRun(const WriteResult &result);
    // Waits for a page being composed, so that nothing writes it once it is removed.
    void abandonRun();
    void about();
    void exit();
    void loadText();
    void loadPattern();
    // Asks for a file and loads it into box.
    bool chooseAndLoad(TextBox &box, const QString &title, const FileFilterList &filters);
    // Loads the file at path into box, or tells the user why not; false when not loaded.
    bool loadInto(TextBox &box, const QString &path);
    // Tells the user that a text typed, pasted or dropped was too large for a box.
    void refuseText();
    void loadEnded();
    // "Run", "Load" and "Change" as runs and loads allow.
    void enableCommands();
    bool takeDrop(TextBox &box, QEvent *event);

    FileChooser &m_fileChooser;
    MessageBoxes &m_messages;
    TemporaryPage &m_page;
    ResultWindowHost m_resultWindow;
    QPointer<QWidget> m_about;
    std::unique_ptr<QThread> m_runThread; // composing a big text's page
    bool m_running = false;
    quint64 m_runSerial = 0;     // which composing thread's end is awaited
    bool m_runAbandoned = false; // the page was removed while it was composed
    int m_loads = 0;             // boxes taking a big text in pieces, each with a busy cursor

    QAction *mnuLoad = nullptr;
    QAction *mnuL1 = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *mnuL2 = nullptr;
    QAction *mnuExit = nullptr;

    QLabel *Label1[4] = {};
    QGroupBox *Frame1[4] = {};
    TextBox *Text1 = nullptr;
    QLineEdit *Text2 = nullptr;
    QLineEdit *Text3 = nullptr;
    TextBox *Text4 = nullptr;
    QComboBox *Combo1 = nullptr;
    QComboBox *Combo2 = nullptr;
    QRadioButton *opDivider[3] = {};
    QRadioButton *Option2[2] = {};
    QRadioButton *opLinkReg[3] = {};
    QRadioButton *opWordReg[3] = {};
    QCheckBox *chFilter[2] = {};
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
};

} // namespace Quenvar
