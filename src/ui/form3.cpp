#include "form3.h"

#include "fixedcontrols.h"
#include "makerinfo.h"
#include "twips.h"
#include "windowplacement.h"

#include <QCloseEvent>

#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

namespace Quenvar {

namespace {

QFont sansSerif(qreal pointSize, bool bold, bool underline = false)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

} // namespace

Form3::Form3(QWidget *disabledWindow)
    : m_disabledWindow(disabledWindow)
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About..."));
    // A dialog's frame has no minimise button, and window managers offer no other way to it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // The lines and the button are written as the main window's captions.
    setFont(disabledWindow ? disabledWindow->font() : dialogFont(font()));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(background);
    setAutoFillBackground(true);

    struct LabelLook
    {
        const char *text;
        QPoint topLeft; // in twips
        QColor colour;
        QFont font;
    };
    const QFont defaultFont = font();
    const LabelLook looks[7] = {
        {"Quen", {120, 120}, QColor(0, 0, 255), sansSerif(24, true)},
        {"var", {1080, 120}, QColor(255, 0, 0), sansSerif(24, true)},
        {"v.1.0", {2400, 280}, QColor(0, 0, 0), sansSerif(13.5, true)},
        {QUENVAR_AUTHOR_LINE, {120, 1320}, QColor(0, 0, 0), defaultFont},
        {QUENVAR_COPYRIGHT_LINE, {120, 1560}, QColor(0, 0, 0), defaultFont},
        {QUENVAR_EMAIL, {3120, 1320}, QColor(0, 0, 255), sansSerif(8.25, false, true)},
        {QUENVAR_WEB_ADDRESS, {3120, 1560}, QColor(0, 0, 255), sansSerif(8.25, false, true)},
    };
    for (int i = 0; i < 7; ++i) {
        QLabel *label = makeControl<QLabel>(
            this, indexedName("Label1", i), QString::fromUtf8(looks[i].text), looks[i].font,
            QPoint(twips(looks[i].topLeft.x()), twips(looks[i].topLeft.y())));
        QPalette text = label->palette();
        text.setColor(QPalette::WindowText, looks[i].colour);
        label->setPalette(text);
        Label1[i] = label;
    }
    // The name reads as one word in two colours in any font: the second part starts where the
    // first one really ends, and the version follows it. The addresses stand right of the longer
    // of the two lines beside them, and the window grows when the maker's texts need it.
    Label1[1]->move(Label1[0]->geometry().right() + 1, Label1[1]->y());
    Label1[2]->move(qMax(Label1[2]->x(), Label1[1]->geometry().right() + 1 + twips(75)),
                    Label1[2]->y());
    const int leftColumnEnd = qMax(Label1[3]->geometry().right(), Label1[4]->geometry().right());
    const int rightColumn = qMax(Label1[5]->x(), leftColumnEnd + 1 + twips(240));
    Label1[5]->move(rightColumn, Label1[5]->y());
    Label1[6]->move(rightColumn, Label1[6]->y());
    const int contentEnd = std::max({Label1[2]->geometry().right(), Label1[5]->geometry().right(),
                                     Label1[6]->geometry().right()});
    setFixedSize(qMax(twips(4860), contentEnd + 1 + twips(120)), twips(1890));

    Command1 = new QPushButton(QStringLiteral("Ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // "Ok" keeps its place in the upper right corner.
    const QRect ok = twipsRect(3960, 120, 855, 375);
    Command1->setGeometry(ok.translated(width() - twips(4860), 0));
    // Enter presses "Ok" when it has the focus, as Space does.
    Command1->setAutoDefault(true);
    Command1->setFocus();
    connect(Command1, &QPushButton::clicked, this, &Form3::ok);

    centerOnScreen(*this);
    // No owner in the toolkit's sense, but the window manager keeps it above the disabled
    // window: a click there raises both, and this stays in front.
    if (disabledWindow) {
        create();
        windowHandle()->setTransientParent(disabledWindow->window()->windowHandle());
    }
}

void Form3::enableOpener()
{
    if (m_disabledWindow)
        m_disabledWindow->setEnabled(true);
}

void Form3::ok()
{
    enableOpener();
    close();
}

void Form3::closeEvent(QCloseEvent *event)
{
    // Closed by "Ok" or another way (a keyboard close command, the task bar): the opener can
    // never stay disabled without this window.
    enableOpener();
    event->accept();
}

} // namespace Quenvar
