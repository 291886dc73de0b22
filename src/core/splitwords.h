#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Quenvar {

// Which "Divider" option was selected; it also decides how far the scan moves on after a match.
enum class DividerChoice
{
    Enter = 0,
    Space = 1,
    Another = 2,
};

// The divider that belongs to a choice: CR LF, one blank, or the user's own text.
QString dividerFor(DividerChoice choice, const QString &customDivider);

// Cuts text at every occurrence of divider and hands each piece, in text order, to visit
// (a callable taking QStringView and returning false to stop). The scan behaves as if the
// divider were appended to the text; characters after the last match are dropped. A piece may
// point into a small buffer that lives only during the call.
template<typename Visitor>
void ScanWords(QStringView text, QStringView divider, DividerChoice choice, Visitor &&visit);

// The word list of text: every piece that ScanWords finds.
QStringList SplitWords(QStringView text, QStringView divider, DividerChoice choice);

namespace Detail {
qsizetype indexOfDivider(QStringView text, QStringView divider, qsizetype from);
} // namespace Detail

template<typename Visitor>
void ScanWords(QStringView text, QStringView divider, DividerChoice choice, Visitor &&visit)
{
    // An empty divider would match everywhere without moving on: no text gives no items,
    // any other text is one item.
    if (divider.isEmpty()) {
        if (!text.isEmpty())
            visit(text);
        return;
    }

    // After a match the scan skips one more character for "Enter" and the rest of the divider
    // for "Another...", whatever the divider's own length is.
    qsizetype step = 1;
    if (choice == DividerChoice::Enter)
        step += 1;
    if (choice == DividerChoice::Another)
        step += divider.size() - 1;

    const qsizetype textSize = text.size();
    qsizetype pos = 0;
    // Matches that lie wholly inside the text.
    while (pos <= textSize - divider.size()) {
        const qsizetype hit = Detail::indexOfDivider(text, divider, pos);
        if (hit < 0)
            break;
        if (!visit(text.sliced(pos, hit - pos)))
            return;
        pos = hit + step;
    }
    if (pos > textSize)
        return;

    // The rest may only match where it meets the appended divider; scan it in a small joined copy
    // so that the whole text is never copied.
    const qsizetype tailStart = qMax(pos, textSize - divider.size() + 1);
    QString tail;
    tail.reserve(textSize - tailStart + divider.size());
    tail.append(text.sliced(tailStart));
    tail.append(divider);
    const QStringView joined(tail);
    QString pending = text.sliced(pos, tailStart - pos).toString();
    qsizetype at = 0;
    while (at < joined.size()) {
        const qsizetype hit = Detail::indexOfDivider(joined, divider, at);
        if (hit < 0)
            return;
        pending.append(joined.sliced(at, hit - at));
        if (!visit(QStringView(pending)))
            return;
        pending.clear();
        at = hit + step;
    }
}

} // namespace Quenvar
