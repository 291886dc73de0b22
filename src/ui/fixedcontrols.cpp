/*
 * Makes the captions of a fixed layout (labels, radio buttons, check boxes) fit their places.
 * fitCaptions gathers the captions in an area and tries three faces: the window's own, then Arial,
 * then Helvetica. Each face steps down in size until every caption's size hint fits the room to
 * its right. The face that fits at the largest size goes on the whole window, and each caption
 * then widens into its free room.
 */
#include "fixedcontrols.h"

#include <QCheckBox>
#include <QLabel>
#include <QList>
#include <QRadioButton>

#include <algorithm>

namespace Quenvar {

namespace {

// The free room to the right of a control: up to the next control on its line, or its frame.
int roomToTheRight(const QWidget &widget)
{
    // Room ends 2 pixels short of the parent's edge, or of the nearest sibling that starts further
    // right and overlaps this control's row.
    int right = widget.parentWidget()->width() - 2;
    const QRect band(0, widget.y(), widget.parentWidget()->width(), widget.height());
    for (const QObject *object : widget.parentWidget()->children()) {
        const auto *sibling = qobject_cast<const QWidget *>(object);
        if (sibling && sibling != &widget && sibling->x() > widget.x()
            && sibling->geometry().intersects(band)) {
            right = qMin(right, sibling->x() - 2);
        }
    }
    return right - widget.x();
}

bool isCaption(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QRadioButton *>(widget)
           || qobject_cast<const QCheckBox *>(widget);
}

bool captionsFit(const QList<QWidget *> &captions)
{
    return std::all_of(captions.cbegin(), captions.cend(), [](const QWidget *caption) {
        return caption->sizeHint().width() <= roomToTheRight(*caption);
    });
}

// Below this the letters are too small to read.
constexpr qreal MinCaptionPointSize = 6.5;

// The largest size, from the font's own down, at which every caption fits in this face; 0 if
// none does.
qreal largestFittingSize(QWidget &window, const QList<QWidget *> &captions, QFont font)
{
    // The font goes on the window, which the captions inherit, before they are measured. From 8
    // points this tries 8, 7.75 and so on down to 6.5, seven sizes in all.
    for (qreal size = font.pointSizeF(); size >= MinCaptionPointSize; size -= 0.25) {
        font.setPointSizeF(size);
        window.setFont(font);
        if (captionsFit(captions))
            return size;
    }
    return 0;
}

} // namespace

QFont dialogFont(QFont font)
{
    font.setPointSize(8);
    return font;
}

QString indexedName(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1StringView(name)).arg(index);
}

void fitCaptions(QWidget &window, QWidget &area)
{
    QList<QWidget *> captions;
    for (QWidget *widget : area.findChildren<QWidget *>()) {
        if (isCaption(widget))
            captions << widget;
    }
    const QFont ownFont = window.font();
    QFont chosen = ownFont;
    chosen.setPointSizeF(MinCaptionPointSize);
    // 0 means no face fit yet; if none ever does, the window gets its own face at 6.5 points.
    qreal chosenSize = 0;
    for (const QString &family :
         {QString(), QStringLiteral("Arial"), QStringLiteral("Helvetica")}) {
        QFont candidate = ownFont;
        if (!family.isEmpty())
            candidate.setFamilies({family});
        const qreal size = largestFittingSize(window, captions, candidate);
        // Only a strictly larger size replaces the choice, so on a tie the earlier face, the
        // platform's own, stays.
        if (size > chosenSize) {
            chosenSize = size;
            chosen = candidate;
            chosen.setPointSizeF(size);
        }
    }
    // The trials leave the window on whatever size was tried last, so the choice must be set
    // again.
    window.setFont(chosen);
    for (QWidget *caption : std::as_const(captions)) {
        // Captions only grow, never shrink, and never past the room to their right.
        const int wanted = qMin(caption->sizeHint().width(), roomToTheRight(*caption));
        if (wanted > caption->width())
            caption->resize(wanted, caption->height());
    }
}

} // namespace Quenvar
