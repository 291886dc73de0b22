#include "form1.h"

#include "dialogs/filechooser.h"
#include "dialogs/messageboxes.h"
#include "files/makepage.h"
#include "files/temporarypage.h"
#include "files/textloading.h"
#include "fixedcontrols.h"
#include "form3.h"
#include "menubarstyle.h"
#include "sandboxcheck.h"
#include "textbox.h"
#include "textboxtext.h"
#include "twips.h"
#include "windowplacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace Quenvar {

namespace {

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption,
                        QRect geometry)
{
    auto *button = makeControl<QPushButton>(parent, name, caption, geometry);
    // Enter presses the button that has the focus, as Space does; outside a dialog no button is
    // the default, so Enter anywhere else starts nothing.
    button->setAutoDefault(true);
    button->setDefault(false);
    return button;
}

// A text box of several lines whose lines wrap; Tab moves on instead of inserting a tab.
TextBox *makeTextBox(QWidget *parent, const QString &name, QRect geometry,
                     Qt::ScrollBarPolicy verticalScrollBar)
{
    auto *box = makeControl<TextBox>(parent, name, geometry);
    box->setVerticalScrollBarPolicy(verticalScrollBar);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    return box;
}

// One-line boxes take texts of any length, not only the toolkit's default of 32,767 characters.
void unlimitLength(QLineEdit &box)
{
    box.setMaxLength(std::numeric_limits<int>::max());
}

QComboBox *makeCombo(QWidget *parent, const QString &name,
                     std::initializer_list<const char *> items, QRect geometry)
{
    auto *combo = makeControl<QComboBox>(parent, name, geometry);
    combo->setEditable(true);
    // Enter in the box must not add the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The typed text counts as typed: links may go to servers that tell "HTM" from "htm". Without
    // a completer nothing is completed, and leaving the box matches the list only case-sensitively.
    combo->setCompleter(nullptr);
    unlimitLength(*combo->lineEdit());
    for (const char *item : items)
        combo->addItem(QLatin1StringView(item));
    return combo;
}

int checkedIndex(const QRadioButton *const *buttons, int count)
{
    for (int i = 0; i < count; ++i) {
        if (buttons[i]->isChecked())
            return i;
    }
    return 0;
}

} // namespace

Form1::Form1(FileChooser &fileChooser, MessageBoxes &messages, TemporaryPage &page, QWidget *parent)
    : QMainWindow(parent)
    , m_fileChooser(fileChooser)
    , m_messages(messages)
    , m_page(page)
    , m_resultWindow(fileChooser, messages, page)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quenvar v.1.0-beta"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(dialogFont(font()));
    createMenu();
    createControls();
    fitCaptions(*this, *centralWidget());
    setTabOrder();
    nameForAccessibility();
    setFixedSize(twips(7830), twips(5190) + menuBar()->sizeHint().height());
    centerOnScreen(*this);
    Text1->setFocus();
}

Form1::~Form1()
{
    // The About window has no parent: a signal can end the program while it is open.
    delete m_about;
}

void Form1::createMenu()
{
    QMenuBar *bar = menuBar();
    // On macOS a menu bar of plain entries would move to the top of the screen and lose them.
    bar->setNativeMenuBar(false);
    new MenuBarStyle(*bar);
    const auto add = [bar](const char *name, const QString &caption, bool enabled) {
        QAction *action = bar->addAction(caption);
        action->setObjectName(QLatin1StringView(name));
        action->setEnabled(enabled);
        return action;
    };
    mnuLoad = add("mnuLoad", QStringLiteral("Load"), true);
    mnuL1 = add("mnuL1", QStringLiteral("||"), false);
    mnuAbout = add("mnuAbout", QStringLiteral("About..."), true);
    mnuL2 = add("mnuL2", QStringLiteral("||"), false);
    mnuExit = add("mnuExit", QStringLiteral("Exit"), true);
    connect(mnuLoad, &QAction::triggered, this, &Form1::loadText);
    connect(mnuAbout, &QAction::triggered, this, &Form1::about);
    connect(mnuExit, &QAction::triggered, this, &Form1::exit);
}

void Form1::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    // Its size before the window is laid out, so that the captions can measure their room.
    client->resize(twips(7830), twips(5190));

    Label1[1] = makeControl<QLabel>(client, indexedName("Label1", 1), QStringLiteral("Path:"),
                                    twipsRect(120, 120, 375, 255));
    Text3 = makeControl<QLineEdit>(client, QStringLiteral("Text3"), twipsRect(600, 120, 1815, 285));
    unlimitLength(*Text3);
    Label1[2] = makeControl<QLabel>(client, indexedName("Label1", 2), QStringLiteral("File type:"),
                                    twipsRect(2520, 120, 735, 255));
    Combo1 = makeCombo(client, QStringLiteral("Combo1"),
                       {"htm", "html", "shtml", "dhtml", "gif", "jpeg", "jpg", "mid", "midi", "rim",
                        "mp3", "zip", "rar", "exe"},
                       twipsRect(3240, 120, 975, 315));
    Combo1->setCurrentIndex(Combo1->findText(QStringLiteral("html")));
    Label1[3] = makeControl<QLabel>(client, indexedName("Label1", 3), QStringLiteral("Target:"),
                                    twipsRect(4320, 120, 615, 255));
    Combo2 = makeCombo(client, QStringLiteral("Combo2"), {"_blank", "_parent", "_self", "_top"},
                       twipsRect(4920, 120, 975, 315));
    Combo2->setCurrentIndex(-1);
    Combo2->clearEditText();

    Label1[0] = makeControl<QLabel>(client, indexedName("Label1", 0), QStringLiteral("Text:"),
                                    twipsRect(120, 480, 615, 255));
    Text1 = makeTextBox(client, QStringLiteral("Text1"), twipsRect(120, 720, 5655, 1215),
                        Qt::ScrollBarAlwaysOn);
    connect(Text1, &TextBox::textRefused, this, &Form1::refuseText);

    const struct
    {
        int index;
        const char *title;
        QRect geometry;
    } frames[] = {{2, "Links", twipsRect(5880, 720, 1815, 1215)},
                  {0, "Divider", twipsRect(120, 2040, 5655, 1215)},
                  {3, "Words", twipsRect(5880, 2040, 1815, 1215)},
                  {1, "Pattern", twipsRect(120, 3360, 5655, 1695)}};
    for (const auto &frame : frames) {
        Frame1[frame.index] =
            makeControl<QGroupBox>(client, indexedName("Frame1", frame.index), frame.geometry);
        Frame1[frame.index]->setTitle(QLatin1StringView(frame.title));
    }

    chFilter[0] = makeControl<QCheckBox>(client, indexedName("chFilter", 0),
                                         QStringLiteral("To ignore \\/:*?\"<>|"),
                                         twipsRect(5880, 3480, 1695, 255));
    chFilter[1] = makeControl<QCheckBox>(client, indexedName("chFilter", 1),
                                         QStringLiteral("To ignore empty lines"),
                                         twipsRect(5880, 3840, 1815, 255));
    chFilter[0]->setChecked(true);
    chFilter[1]->setChecked(true);
    Command1 = makeButton(client, QStringLiteral("Command1"), QStringLiteral("Run"),
                          twipsRect(6600, 4680, 1095, 375));
    connect(Command1, &QPushButton::clicked, this, &Form1::run);

    QGroupBox *divider = Frame1[0];
    opDivider[0] =
        makeControl<QRadioButton>(divider, indexedName("opDivider", 0), QStringLiteral("Enter"),
                                  twipsRect(120, 360, 735, 255));
    opDivider[1] =
        makeControl<QRadioButton>(divider, indexedName("opDivider", 1), QStringLiteral("Space"),
                                  twipsRect(960, 360, 855, 255));
    opDivider[2] =
        makeControl<QRadioButton>(divider, indexedName("opDivider", 2),
                                  QStringLiteral("Another..."), twipsRect(1920, 360, 1095, 255));
    Text2 =
        makeControl<QLineEdit>(divider, QStringLiteral("Text2"), twipsRect(120, 720, 5415, 315));
    unlimitLength(*Text2);
    opDivider[0]->setChecked(true);
    Text2->setEnabled(false);
    connect(opDivider[2], &QRadioButton::toggled, Text2, &QWidget::setEnabled);

    QGroupBox *pattern = Frame1[1];
    Option2[0] = makeControl<QRadioButton>(pattern, indexedName("Option2", 0),
                                           QStringLiteral("False"), twipsRect(120, 360, 735, 255));
    Option2[1] = makeControl<QRadioButton>(pattern, indexedName("Option2", 1),
                                           QStringLiteral("True"), twipsRect(960, 360, 735, 255));
    Command2 = makeButton(pattern, QStringLiteral("Command2"), QStringLiteral("Change"),
                          twipsRect(4560, 360, 855, 255));
    Text4 = makeTextBox(pattern, QStringLiteral("Text4"), twipsRect(120, 720, 5415, 795),
                        Qt::ScrollBarAlwaysOff);
    connect(Text4, &TextBox::textRefused, this, &Form1::refuseText);
    // A file dropped on a text box is loaded into it; dropped text goes in as typed.
    Text1->viewport()->installEventFilter(this);
    Text4->viewport()->installEventFilter(this);
    Option2[0]->setChecked(true);
    Command2->setEnabled(false);
    Text4->setEnabled(false);
    connect(Option2[1], &QRadioButton::toggled, this, [this](bool on) {
        Command2->setEnabled(on);
        Text4->setEnabled(on);
    });
    connect(Command2, &QPushButton::clicked, this, &Form1::loadPattern);

    const char *caseCaptions[3] = {"To use a sample", "Big register", "Small register"};
    const QRect caseGeometry[3] = {twipsRect(120, 360, 1575, 255), twipsRect(120, 600, 1095, 255),
                                   twipsRect(120, 840, 1335, 255)};
    for (int i = 0; i < 3; ++i) {
        opLinkReg[i] =
            makeControl<QRadioButton>(Frame1[2], indexedName("opLinkReg", i),
                                      QLatin1StringView(caseCaptions[i]), caseGeometry[i]);
        opWordReg[i] =
            makeControl<QRadioButton>(Frame1[3], indexedName("opWordReg", i),
                                      QLatin1StringView(caseCaptions[i]), caseGeometry[i]);
    }
    opLinkReg[0]->setChecked(true);
    opWordReg[0]->setChecked(true);

    // An option group takes the focus once, on its selected button; arrow keys move within it.
    for (QRadioButton *button :
         {opDivider[0], opDivider[1], opDivider[2], Option2[0], Option2[1], opLinkReg[0],
          opLinkReg[1], opLinkReg[2], opWordReg[0], opWordReg[1], opWordReg[2]}) {
        const auto follow = [button](bool on) {
            button->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
        };
        follow(button->isChecked());
        connect(button, &QRadioButton::toggled, button, follow);
    }
}

void Form1::setTabOrder()
{
    const QList<QWidget *> order = {
        Text1,        Combo1,       opDivider[0], opDivider[1], opDivider[2], Text2,
        Command1,     Text3,        Combo2,       Option2[0],   Option2[1],   Command2,
        Text4,        opLinkReg[2], opLinkReg[1], opLinkReg[0], opWordReg[0], opWordReg[1],
        opWordReg[2], chFilter[0],  chFilter[1]};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form1::nameForAccessibility()
{
    // Screen readers take a box's name from its label; the captions that say little on their own
    // get a description.
    const struct
    {
        QWidget *control;
        QLabel *label;
        const char *name;
    } labelled[] = {{Text3, Label1[1], "Path"},
                    {Combo1, Label1[2], "File type"},
                    {Combo2, Label1[3], "Target"},
                    {Text1, Label1[0], "Text"}};
    for (const auto &pair : labelled) {
        pair.label->setBuddy(pair.control);
        pair.control->setAccessibleName(QLatin1StringView(pair.name));
    }
    // The typing part of a combo box is a control of its own to a screen reader.
    Combo1->lineEdit()->setAccessibleName(Combo1->accessibleName());
    Combo2->lineEdit()->setAccessibleName(Combo2->accessibleName());
    Text1->verticalScrollBar()->setAccessibleName(Text1->accessibleName());
    Text3->setAccessibleDescription(QStringLiteral("Put in front of every word in the link."));
    Combo1->setAccessibleDescription(
        QStringLiteral("Put behind every word in the link, after a dot."));
    Combo2->setAccessibleDescription(
        QStringLiteral("The frame every link opens in; empty for none."));
    Text1->setAccessibleDescription(QStringLiteral("The words to make links of."));
    Text2->setAccessibleName(QStringLiteral("Divider text"));
    Text2->setAccessibleDescription(
        QStringLiteral("Divides the text into words when \"Another...\" is chosen."));
    Text4->setAccessibleName(QStringLiteral("Pattern"));
    Text4->setAccessibleDescription(
        QStringLiteral("Written once for every word; *href* stands for its link."));
    Command2->setAccessibleDescription(QStringLiteral("Loads the pattern from a file."));
    Option2[0]->setAccessibleDescription(QStringLiteral("One link and a line break per word."));
    Option2[1]->setAccessibleDescription(QStringLiteral("The pattern below for every word."));
    Frame1[2]->setAccessibleDescription(QStringLiteral("Letter case of the links."));
    Frame1[3]->setAccessibleDescription(QStringLiteral("Letter case of the words shown."));
    const char *caseDescriptions[3] = {"Letters as written.", "Upper case.", "Lower case."};
    for (int i = 0; i < 3; ++i) {
        opLinkReg[i]->setAccessibleDescription(QLatin1StringView(caseDescriptions[i]));
        opWordReg[i]->setAccessibleDescription(QLatin1StringView(caseDescriptions[i]));
    }
    chFilter[0]->setAccessibleDescription(
        QStringLiteral("Removes backslash, slash, colon, asterisk, question mark, double quote, "
                       "less-than sign, greater-than sign and vertical bar from links and words."));
    chFilter[1]->setAccessibleDescription(QStringLiteral("Writes no link for an empty word."));
    menuBar()->setAccessibleName(QStringLiteral("Menu"));
}

QString Form1::divider() const
{
    return dividerFor(static_cast<DividerChoice>(checkedIndex(opDivider, 3)), Text2->text());
}

PageSettings Form1::pageSettings() const
{
    PageSettings settings;
    settings.StripChars = chFilter[0]->isChecked();
    settings.SkipEmpty = chFilter[1]->isChecked();
    settings.LinkPath = Text3->text();
    settings.FileType = Combo1->currentText();
    settings.Target = Combo2->currentText();
    settings.LinkCase = static_cast<CaseChoice>(checkedIndex(opLinkReg, 3));
    settings.WordCase = static_cast<CaseChoice>(checkedIndex(opWordReg, 3));
    settings.UsePattern = Option2[1]->isChecked();
    settings.Pattern = textBoxText(*Text4);
    return settings;
}

void Form1::run()
{
    // The web view would end the program, and the text with it.
    if (const QString refusal = SandboxCheck::refusal(); !refusal.isEmpty()) {
        m_messages.critical(this, QStringLiteral("Error"), refusal);
        return;
    }
    const QStringList words = SplitWords(textBoxText(*Text1), divider());
    WriteResult result = m_page.check();
    if (result.ok())
        result = MakePage(words, pageSettings(), m_page.path());
    if (!result.ok()) {
        m_messages.critical(this, QStringLiteral("Error"),
                            QStringLiteral("The page could not be written to %1:\r\n%2")
                                .arg(QDir::toNativeSeparators(m_page.path()), result.error));
        return;
    }
    m_resultWindow.showPage();
}

void Form1::about()
{
    setEnabled(false);
    m_about = new Form3(this);
    m_about->show();
}

void Form1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The About window has no owner, so the window system may put this disabled window over it;
    // bring it back in front rather than leave a window that takes no input on top.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_about) {
        m_about->raise();
        m_about->activateWindow();
    }
}

void Form1::exit()
{
    m_page.remove();
    m_resultWindow.close();
    // exit() sends no close events, so no window can refuse and the page is deleted once.
    QCoreApplication::exit(0);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // While About is open this window takes no input, but a window manager's close box still
    // reaches it.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    m_page.remove();
    event->accept();
}

void Form1::loadText()
{
    chooseAndLoad(*Text1, QStringLiteral("Load"), loadTextFilters());
}

void Form1::loadPattern()
{
    chooseAndLoad(*Text4, QStringLiteral("Load pattern"), loadPatternFilters());
}

bool Form1::chooseAndLoad(TextBox &box, const QString &title, const FileFilterList &filters)
{
    const std::optional<QString> path =
        m_fileChooser.ChooseFile(FileDialogRequest::Kind::Open, this, title, filters);
    return path && loadInto(box, *path);
}

void Form1::openText(const QString &path)
{
    // The load dialog offers only files that exist, and Load is silent about the rest; a name
    // given at start may name anything, and the user is told why nothing was loaded.
    const QFileInfo info(path);
    QFile file(path);
    QString why;
    if (info.exists() && !info.isFile())
        why = QStringLiteral("it is not a file");
    else if (!file.open(QIODevice::ReadOnly))
        why = file.errorString();
    if (!why.isEmpty()) {
        m_messages.critical(
            this, QStringLiteral("Error"),
            QStringLiteral("%1 cannot be loaded: %2.").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    file.close();
    loadInto(*Text1, path);
}

bool Form1::loadInto(TextBox &box, const QString &path)
{
    const LoadedText loaded = loadTextFile(path);
    switch (loaded.status) {
    case LoadedText::Status::Loaded:
        box.setWordWrapMode(loaded.wrapAnywhere ? QTextOption::WrapAnywhere
                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
        setTextBoxText(box, loaded.text);
        return true;
    case LoadedText::Status::CannotOpen:
        return false;
    case LoadedText::Status::TooLarge:
        m_messages.critical(this, QStringLiteral("Error"),
                            QStringLiteral("There is no memory. Choose less big file."));
        return false;
    case LoadedText::Status::NotText:
        m_messages.critical(this, QStringLiteral("Error"),
                            QStringLiteral("%1 is not a text in the system encoding.")
                                .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return false;
}

void Form1::refuseText()
{
    // After a drop has ended, so that a message does not hold the program it came from.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_messages.critical(this, QStringLiteral("Error"),
                                QStringLiteral("There is no memory. Choose less big text."));
        },
        Qt::QueuedConnection);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1->viewport())
        return takeDrop(*Text1, event);
    if (watched == Text4->viewport())
        return takeDrop(*Text4, event);
    return QMainWindow::eventFilter(watched, event);
}

bool Form1::takeDrop(TextBox &box, QEvent *event)
{
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove
        && event->type() != QEvent::Drop) {
        return false;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    const QList<QUrl> urls = drop->mimeData()->hasUrls() ? drop->mimeData()->urls() : QList<QUrl>();
    if (std::none_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); }))
        return false; // text, or a web address: the box inserts it
    // One file at a time, and only where "Load" or "Change" could put it. The file is copied,
    // never moved away from where it was dragged.
    if (urls.size() != 1 || !box.isEnabled()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop) {
        // After the drop has ended, so that a message does not hold the program it came from.
        const QString path = urls.front().toLocalFile();
        QMetaObject::invokeMethod(
            this, [this, &box, path] { loadInto(box, path); }, Qt::QueuedConnection);
    }
    return true;
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier) {
        MenuBarStyle::toggleKeyboardFocus(*this);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace Quenvar
