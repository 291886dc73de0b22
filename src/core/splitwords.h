#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Quenvar {

// Which "Divider" option was selected.
enum class DividerChoice
{
    Enter = 0,
    Space = 1,
    Another = 2,
};

// The divider that belongs to a choice: CR LF, one blank, or the user's own text with each of its
// line breaks (CR LF, a lone LF, a lone CR) as CR LF, the form every line break of a text takes.
// The one place where a divider is made, for the window and the command line alike.
QString dividerFor(DividerChoice choice, QStringView customText);

// Cuts text at every occurrence of divider and hands each word, in text order, to visit (a
// callable taking QStringView and returning false to stop). After a match the scan moves on by
// the divider's length, so matches never overlap. The scan behaves as if the divider were
// appended to the text; characters after the last match are dropped. A word may point into a
// small buffer that lives only during the call.
template<typename Visitor>
void scanWords(QStringView text, QStringView divider, Visitor &&visit);

// The word list of text: every word that scanWords finds.
QStringList SplitWords(QStringView text, QStringView divider);

// scanWords over a text that arrives in pieces, so that a large text need never be whole in
// memory: feed() every piece but the last, then finish() with the last. Only the unfinished
// word is kept between pieces.
class WordScanner
{
public:
    explicit WordScanner(QStringView divider);

    // Hands on the words that end in text. Returns false when visit asked to stop.
    template<typename Visitor>
    bool feed(QStringView text, Visitor &&visit);

    // Hands on the words up to the end of the whole text.
    template<typename Visitor>
    void finish(QStringView text, Visitor &&visit);

private:
    // text after the unfinished word, with from where a match can first start.
    QStringView join(QStringView text, qsizetype &searchFrom);
    // Where the unfinished word starts after every match lying wholly inside window, or -1 when
    // visit asked to stop.
    template<typename Visitor>
    qsizetype visitMatches(QStringView window, qsizetype searchFrom, Visitor &&visit);
    // Keeps window from pos as the unfinished word; window is text or the joined m_rest.
    void keep(QStringView window, qsizetype pos);

    QString m_divider;
    QString m_rest;         // the unfinished word, with as many characters as were fed
    qsizetype m_toSkip = 0; // characters still to skip after a match that reached past the text
};

namespace Detail {
qsizetype indexOfDivider(QStringView text, QStringView divider, qsizetype from);
} // namespace Detail

template<typename Visitor>
void scanWords(QStringView text, QStringView divider, Visitor &&visit)
{
    WordScanner(divider).finish(text, visit);
}

template<typename Visitor>
bool WordScanner::feed(QStringView text, Visitor &&visit)
{
    qsizetype searchFrom = 0;
    const QStringView window = join(text, searchFrom);
    if (m_divider.isEmpty()) {
        keep(window, 0);
        return true;
    }
    const qsizetype pos = visitMatches(window, searchFrom, visit);
    if (pos < 0)
        return false;
    keep(window, pos);
    return true;
}

template<typename Visitor>
void WordScanner::finish(QStringView text, Visitor &&visit)
{
    qsizetype searchFrom = 0;
    const QStringView window = join(text, searchFrom);
    // An empty divider would match everywhere without moving on: no text gives no items,
    // any other text is one item.
    if (m_divider.isEmpty()) {
        if (!window.isEmpty())
            visit(window);
        return;
    }
    if (m_toSkip > 0)
        return;
    const qsizetype pos = visitMatches(window, searchFrom, visit);
    if (pos < 0 || pos > window.size())
        return;

    // The rest may only match where it meets the appended divider; scan it in a small joined copy
    // so that the whole text is never copied.
    const qsizetype size = window.size();
    const qsizetype tailStart = qMax(pos, size - m_divider.size() + 1);
    QString tail;
    tail.reserve(size - tailStart + m_divider.size());
    tail.append(window.sliced(tailStart));
    tail.append(m_divider);
    const QStringView joined(tail);
    QString pending = window.sliced(pos, tailStart - pos).toString();
    qsizetype at = 0;
    while (at < joined.size()) {
        const qsizetype hit = Detail::indexOfDivider(joined, m_divider, at);
        if (hit < 0)
            return;
        pending.append(joined.sliced(at, hit - at));
        if (!visit(QStringView(pending)))
            return;
        pending.clear();
        at = hit + m_divider.size();
    }
}

template<typename Visitor>
qsizetype WordScanner::visitMatches(QStringView window, qsizetype searchFrom, Visitor &&visit)
{
    qsizetype pos = 0;
    while (pos <= window.size() - m_divider.size()) {
        const qsizetype hit = Detail::indexOfDivider(window, m_divider, qMax(pos, searchFrom));
        if (hit < 0)
            break;
        if (!visit(window.sliced(pos, hit - pos)))
            return -1;
        pos = hit + m_divider.size();
    }
    return pos;
}

} // namespace Quenvar
