#include "makeentry.h"

#include "wordsource.h"

#include <algorithm>
#include <array>

namespace Quenvar {

namespace {

constexpr auto Href = QLatin1StringView("*href*");
constexpr auto LineEnd = QLatin1StringView("\r\n");
// The end of an anchor element, alone and followed by the rest of a list entry.
constexpr QStringView AnchorEnd = u"</a>";
constexpr QStringView ListEntryEnd = u"</a>\r\n<br>\r\n";

constexpr std::array<bool, 128> strippedCharTable()
{
    std::array<bool, 128> table{};
    for (char c : {'\\', '/', '<', '>', '?', '*', ':', '|', '"'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

constexpr std::array<bool, 128> StrippedChars = strippedCharTable();

bool isStripped(QChar c)
{
    // No branch: the characters from DEL (127, which is kept) on all look up DEL.
    return StrippedChars[qMin(c.unicode(), char16_t(127))];
}

// Copies item to to without the nine characters and returns the end of the copy. Most words hold
// none of them: the copy is made whole while looking for them, and filtered only when one is found.
QChar *copyFileNameChars(QStringView item, QChar *to)
{
    bool found = false;
    for (qsizetype i = 0; i < item.size(); ++i) {
        to[i] = item[i];
        found |= isStripped(item[i]);
    }
    if (!found)
        return to + item.size();
    return std::remove_if(to, to + item.size(), isStripped);
}

QChar *copyText(QStringView text, QChar *to)
{
    return std::copy(text.begin(), text.end(), to);
}

// Appends the parts to out with a single size check: entries are short and many.
template<std::size_t N>
void appendParts(QString &out, const QStringView (&parts)[N])
{
    qsizetype at = out.size();
    qsizetype size = at;
    for (QStringView part : parts)
        size += part.size();
    out.resize(size);
    QChar *data = out.data();
    for (QStringView part : parts) {
        std::copy(part.begin(), part.end(), data + at);
        at += part.size();
    }
}

} // namespace

QString stripFileNameChars(QStringView item)
{
    QString result(item.size(), Qt::Uninitialized);
    result.truncate(copyFileNameChars(item, result.data()) - result.constData());
    return result;
}

EntryBuilder::EntryBuilder(const PageSettings &settings)
    : m_settings(settings)
    , m_locale(QLocale::system())
{
    if (m_settings.UsePattern)
        m_patternParts = m_settings.Pattern.split(Href);

    m_linkStart = u'"' + m_settings.LinkPath;
    m_linkEnd = u'.' + m_settings.FileType + u'"';
    if (!m_settings.Target.isEmpty())
        m_tagEnd = QStringLiteral(" target=\"") + m_settings.Target + u'"';
    m_tagEnd += u'>';
    m_keptAnchorStart = QStringLiteral("<a href=") + m_linkStart;
    m_keptAnchorMiddle = m_linkEnd + m_tagEnd;
}

QString EntryBuilder::convertCase(const QString &text, CaseChoice choice) const
{
    switch (choice) {
    case CaseChoice::Upper:
        return m_locale.toUpper(text);
    case CaseChoice::Lower:
        return m_locale.toLower(text);
    case CaseChoice::Keep:
        break;
    }
    return text;
}

bool EntryBuilder::appendAnchor(QStringView item, QString &out, QStringView end) const
{
    if (m_settings.LinkCase == CaseChoice::Keep && m_settings.WordCase == CaseChoice::Keep)
        return appendKeptAnchor(item, out, end);

    // Removing characters from the word or from the link gives the same text: filter once.
    const QString base = m_settings.StripChars ? stripFileNameChars(item) : item.toString();
    const QString word = convertCase(base, m_settings.WordCase);
    if (m_settings.SkipEmpty && word.isEmpty())
        return false;
    // The case of the link covers the path and the file type too, as one string.
    QString link;
    appendParts(link, {m_linkStart, base, m_linkEnd});
    appendParts(out, {u"<a href=", convertCase(link, m_settings.LinkCase), m_tagEnd, word, end});
    return true;
}

bool EntryBuilder::appendKeptAnchor(QStringView item, QString &out, QStringView end) const
{
    // The link's word and the visible word are the same text: it is filtered straight into the
    // link and copied from there, with no string of its own. Room is made for the item as it is;
    // when characters were removed, the entry is cut to its length.
    const qsizetype start = out.size();
    out.resize(start + m_keptAnchorStart.size() + m_keptAnchorMiddle.size() + 2 * item.size()
               + end.size());
    QChar *const wordStart = copyText(m_keptAnchorStart, out.data() + start);
    QChar *const wordEnd =
        m_settings.StripChars ? copyFileNameChars(item, wordStart) : copyText(item, wordStart);
    if (m_settings.SkipEmpty && wordEnd == wordStart) {
        out.truncate(start);
        return false;
    }
    QChar *last = copyText(m_keptAnchorMiddle, wordEnd);
    last = std::copy(wordStart, wordEnd, last);
    last = copyText(end, last);
    if (wordEnd - wordStart < item.size())
        out.truncate(last - out.constData());
    return true;
}

void EntryBuilder::appendPatternLine(QStringView anchor, QString &out) const
{
    out.append(m_patternParts.front());
    for (qsizetype i = 1; i < m_patternParts.size(); ++i) {
        out.append(anchor);
        out.append(m_patternParts[i]);
    }
}

bool EntryBuilder::appendEntry(QStringView item, QString &out) const
{
    if (!m_settings.UsePattern)
        return appendAnchor(item, out, ListEntryEnd);
    QString anchor;
    if (!appendAnchor(item, anchor, AnchorEnd))
        return false;
    appendPatternLine(anchor, out);
    out.append(LineEnd);
    return true;
}

QStringList EntryBuilder::entryLines(QStringView item) const
{
    QString anchor;
    if (!appendAnchor(item, anchor, AnchorEnd))
        return {};
    if (!m_settings.UsePattern)
        return {anchor, QStringLiteral("<br>")};
    QString line;
    appendPatternLine(anchor, line);
    return {line};
}

bool EntryBuilder::keepsAscii() const
{
    QString settingsText = m_settings.LinkPath + m_settings.FileType + m_settings.Target;
    if (m_settings.UsePattern)
        settingsText += m_settings.Pattern;
    if (!isAsciiText(settingsText))
        return false;
    // Some locales map ASCII letters outside ASCII (the Turkish dotted capital I).
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (CaseChoice choice : {m_settings.LinkCase, m_settings.WordCase}) {
        if (!isAsciiText(convertCase(letters, choice)))
            return false;
    }
    return true;
}

QStringList MakeEntry(const QString &item, const PageSettings &settings)
{
    return EntryBuilder(settings).entryLines(item);
}

} // namespace Quenvar
