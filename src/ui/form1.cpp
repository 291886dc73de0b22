#include "form1.h"

#include "dialogs/filechooser.h"
#include "dialogs/messageboxes.h"
#include "files/makepage.h"
#include "files/temporarypage.h"
#include "files/textloading.h"
#include "fixedcontrols.h"
#include "form1controls.h"
#include "form3.h"
#include "menubarstyle.h"
#include "sandboxcheck.h"
#include "textbox.h"
#include "textboxtext.h"
#include "twips.h"
#include "windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QThread>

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
TextBox *makeTextBox(QWidget *parent, const QString &name, const QString &text, QRect geometry,
                     Qt::ScrollBarPolicy verticalScrollBar)
{
    auto *box = makeControl<TextBox>(parent, name, geometry);
    box->setVerticalScrollBarPolicy(verticalScrollBar);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    box->setPlainText(text);
    return box;
}

// One-line boxes take texts of any length, not only the toolkit's default of 32,767 characters.
QLineEdit *makeLineEdit(QWidget *parent, const QString &name, const QString &text, QRect geometry)
{
    auto *box = makeControl<QLineEdit>(parent, name, text, geometry);
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

QComboBox *makeCombo(QWidget *parent, const QString &name, std::span<const char *const> items,
                     const QString &text, QRect geometry)
{
    auto *combo = makeControl<QComboBox>(parent, name, geometry);
    combo->setEditable(true);
    // Enter in the box must not add the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The typed text counts as typed: links may go to servers that tell "HTM" from "htm". Without
    // a completer nothing is completed, and leaving the box matches the list only case-sensitively.
    combo->setCompleter(nullptr);
    combo->lineEdit()->setMaxLength(std::numeric_limits<int>::max()); // as a one-line box
    for (const char *item : items)
        combo->addItem(QLatin1StringView(item));
    combo->setCurrentIndex(combo->findText(text));
    combo->setEditText(text);
    return combo;
}

QGroupBox *makeFrame(QWidget *parent, const QString &name, const QString &title, QRect geometry)
{
    auto *frame = makeControl<QGroupBox>(parent, name, geometry);
    frame->setTitle(title);
    return frame;
}

QWidget *makeFromTable(QWidget *parent, const Form1Control &control)
{
    const QString name = QLatin1StringView(control.name);
    const QString caption = QLatin1StringView(control.caption);
    const QRect geometry = twipsRect(control.place);
    switch (control.kind) {
    case Form1Control::Kind::Label:
        return makeControl<QLabel>(parent, name, caption, geometry);
    case Form1Control::Kind::Frame:
        return makeFrame(parent, name, caption, geometry);
    case Form1Control::Kind::OptionButton:
        return makeControl<QRadioButton>(parent, name, caption, geometry);
    case Form1Control::Kind::CheckBox:
        return makeControl<QCheckBox>(parent, name, caption, geometry);
    case Form1Control::Kind::PushButton:
        return makeButton(parent, name, caption, geometry);
    case Form1Control::Kind::LineEdit:
        return makeLineEdit(parent, name, caption, geometry);
    case Form1Control::Kind::ScrolledTextBox:
        return makeTextBox(parent, name, caption, geometry, Qt::ScrollBarAlwaysOn);
    case Form1Control::Kind::TextBox:
        return makeTextBox(parent, name, caption, geometry, Qt::ScrollBarAlwaysOff);
    case Form1Control::Kind::ComboBox:
        return makeCombo(parent, name, control.items, caption, geometry);
    }
    return nullptr;
}

// A control's name and description for screen readers, where its caption does not say it all.
void nameForScreenReaders(QWidget &widget, const Form1Control &control)
{
    if (control.accessibleName)
        widget.setAccessibleName(QLatin1StringView(control.accessibleName));
    if (control.accessibleDescription)
        widget.setAccessibleDescription(QLatin1StringView(control.accessibleDescription));
    // The typing part of a combo box and the scroll bar of a box are controls of their own to a
    // screen reader.
    if (auto *combo = qobject_cast<QComboBox *>(&widget))
        combo->lineEdit()->setAccessibleName(widget.accessibleName());
    if (control.kind == Form1Control::Kind::ScrolledTextBox)
        static_cast<TextBox &>(widget).verticalScrollBar()->setAccessibleName(
            widget.accessibleName());
}

// Points member at the control of the table called name.
template<typename Widget>
void bind(Widget *&member, const QHash<QString, QWidget *> &controls, const QString &name)
{
    member = qobject_cast<Widget *>(controls.value(name));
    Q_ASSERT(member);
}

template<typename Widget, std::size_t Count>
void bind(Widget *(&members)[Count], const QHash<QString, QWidget *> &controls, const char *name)
{
    for (std::size_t i = 0; i < Count; ++i)
        bind(members[i], controls, indexedName(name, int(i)));
}

// Texts up to this length are composed in place: their page takes no longer than a frame.
constexpr qsizetype InPlaceTextLength = 256 * 1024;

// Everything a "Run" composes its page from, copied when "Run" is clicked: the user may go on
// editing meanwhile.
struct RunInput
{
    QString text;
    QString divider;
    PageSettings settings;
    QString pagePath;
};

WriteResult composePage(const RunInput &input)
{
    return MakePage(input.text, input.divider, input.settings, input.pagePath);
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
    abandonRun();
    for (; m_loads > 0; --m_loads)
        QApplication::restoreOverrideCursor();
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

    QHash<QString, QWidget *> controls;
    for (const Form1Control &control : form1Controls()) {
        QWidget *parent =
            control.parent ? controls.value(QLatin1StringView(control.parent)) : client;
        Q_ASSERT(parent);
        QWidget *widget = makeFromTable(parent, control);
        nameForScreenReaders(*widget, control);
        controls.insert(widget->objectName(), widget);
    }
    bind(Label1, controls, "Label1");
    bind(Frame1, controls, "Frame1");
    bind(Text1, controls, QStringLiteral("Text1"));
    bind(Text2, controls, QStringLiteral("Text2"));
    bind(Text3, controls, QStringLiteral("Text3"));
    bind(Text4, controls, QStringLiteral("Text4"));
    bind(Combo1, controls, QStringLiteral("Combo1"));
    bind(Combo2, controls, QStringLiteral("Combo2"));
    bind(opDivider, controls, "opDivider");
    bind(Option2, controls, "Option2");
    bind(opLinkReg, controls, "opLinkReg");
    bind(opWordReg, controls, "opWordReg");
    bind(chFilter, controls, "chFilter");
    bind(Command1, controls, QStringLiteral("Command1"));
    bind(Command2, controls, QStringLiteral("Command2"));

    connect(Command1, &QPushButton::clicked, this, &Form1::run);
    connect(Command2, &QPushButton::clicked, this, &Form1::loadPattern);
    connect(Text1, &TextBox::textRefused, this, &Form1::refuseText);
    connect(Text4, &TextBox::textRefused, this, &Form1::refuseText);
    connect(Text1, &TextBox::loaded, this, &Form1::loadEnded);
    connect(Text4, &TextBox::loaded, this, &Form1::loadEnded);
    // A file dropped on a text box is loaded into it; dropped text goes in as typed.
    Text1->viewport()->installEventFilter(this);
    Text4->viewport()->installEventFilter(this);

    for (QRadioButton *on : {opDivider[0], Option2[0], opLinkReg[0], opWordReg[0]})
        on->setChecked(true);
    chFilter[0]->setChecked(true);
    chFilter[1]->setChecked(true);
    Text2->setEnabled(false);
    connect(opDivider[2], &QRadioButton::toggled, Text2, &QWidget::setEnabled);
    Command2->setEnabled(false);
    Text4->setEnabled(false);
    connect(Option2[1], &QRadioButton::toggled, this, [this](bool on) {
        enableCommands();
        Text4->setEnabled(on);
    });

    // An option group takes the focus once, on its selected button; arrow keys move within it.
    for (QRadioButton *button : client->findChildren<QRadioButton *>()) {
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
    // Screen readers take a box's name from its label.
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {Label1[0], Text1}, {Label1[1], Text3}, {Label1[2], Combo1}, {Label1[3], Combo2}};
    for (const auto &[label, control] : buddies)
        label->setBuddy(control);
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
    settings.Pattern = Text4->text();
    return settings;
}

void Form1::run()
{
    // While a box is loading its text is not whole yet.
    if (m_running || m_loads > 0)
        return;
    // The web view would end the program, and the text with it.
    if (const QString refusal = SandboxCheck::refusal(); !refusal.isEmpty()) {
        m_messages.critical(this, QStringLiteral("Error"), refusal);
        Q_EMIT runFinished();
        return;
    }
    m_running = true;
    m_runAbandoned = false;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    auto input = std::make_shared<RunInput>(
        RunInput{Text1->text(), divider(), pageSettings(), m_page.path()});
    if (const WriteResult checked = m_page.check(); !checked.ok()) {
        finishRun(checked);
        return;
    }
    if (input->text.size() <= InPlaceTextLength) {
        finishRun(composePage(*input));
        return;
    }
    // A big text's page is composed beside the window, which goes on answering meanwhile.
    const bool hadFocus = Command1->hasFocus();
    Command1->setEnabled(false);
    auto result = std::make_shared<WriteResult>();
    m_runThread.reset(QThread::create([input, result] { *result = composePage(*input); }));
    const quint64 serial = ++m_runSerial;
    connect(m_runThread.get(), &QThread::finished, this, [this, result, hadFocus, serial] {
        if (serial != m_runSerial || !m_runThread)
            return; // abandoned: the window closed meanwhile
        m_runThread->wait();
        m_runThread.reset();
        enableCommands();
        if (hadFocus)
            Command1->setFocus();
        finishRun(*result);
    });
    m_runThread->start();
}

void Form1::finishRun(const WriteResult &result)
{
    m_running = false;
    QApplication::restoreOverrideCursor();
    if (m_runAbandoned) {
        Q_EMIT runFinished();
        return;
    }
    if (!result.ok()) {
        m_messages.critical(this, QStringLiteral("Error"),
                            QStringLiteral("The page could not be written to %1:\r\n%2")
                                .arg(QDir::toNativeSeparators(m_page.path()), result.error));
    } else {
        m_resultWindow.showPage();
    }
    Q_EMIT runFinished();
}

void Form1::abandonRun()
{
    if (!m_runThread)
        return;
    m_runAbandoned = true;
    ++m_runSerial;
    m_runThread->wait();
    m_runThread.reset();
    enableCommands();
    finishRun(WriteResult{});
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
    abandonRun();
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
    abandonRun();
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
    if (box.isLoading())
        return false;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const LoadedText loaded = loadTextFile(path);
    if (loaded.status == LoadedText::Status::Loaded) {
        box.setWordWrapMode(loaded.wrapAnywhere ? QTextOption::WrapAnywhere
                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
        box.loadText(loaded.text);
    }
    if (box.isLoading()) {
        // The cursor stays busy until the box holds the whole text.
        ++m_loads;
        enableCommands();
        return true;
    }
    // Back before a message: the user may answer it.
    QApplication::restoreOverrideCursor();
    switch (loaded.status) {
    case LoadedText::Status::Loaded:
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

void Form1::loadEnded()
{
    if (m_loads == 0)
        return;
    --m_loads;
    QApplication::restoreOverrideCursor();
    enableCommands();
    Q_EMIT loadFinished();
}

void Form1::enableCommands()
{
    Command1->setEnabled(!m_runThread && m_loads == 0);
    mnuLoad->setEnabled(!Text1->isLoading());
    Command2->setEnabled(Option2[1]->isChecked() && !Text4->isLoading());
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
    if (urls.size() != 1 || !box.isEnabled() || box.isLoading()) {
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
