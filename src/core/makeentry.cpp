#include "makeentry.h"

#include "wordsource.h"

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
    return c.unicode() < 128 && StrippedChars[c.unicode()];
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
    QString result;
    result.reserve(item.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < item.size(); ++i) {
        if (isStripped(item[i])) {
            result.append(item.sliced(runStart, i - runStart));
            runStart = i + 1;
        }
    }
    result.append(item.sliced(runStart));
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
    // Removing characters from the word or from the link gives the same text: filter once.
    const bool hasStripped =
        m_settings.StripChars && std::any_of(item.begin(), item.end(), isStripped);
    const QString stripped = hasStripped ? stripFileNameChars(item) : QString();
    const QStringView base = hasStripped ? QStringView(stripped) : item;

    const bool wordKept = m_settings.WordCase == CaseChoice::Keep;
    const QString convertedWord =
        wordKept ? QString() : convertCase(base.toString(), m_settings.WordCase);
    const QStringView word = wordKept ? base : QStringView(convertedWord);
    if (m_settings.SkipEmpty && word.isEmpty())
        return false;

    if (m_settings.LinkCase == CaseChoice::Keep) {
        appendParts(out, {m_keptAnchorStart, base, m_keptAnchorMiddle, word, end});
    } else {
        // The case of the link covers the path and the file type too, as one string.
        QString link;
        appendParts(link, {m_linkStart, base, m_linkEnd});
        appendParts(out,
                    {u"<a href=", convertCase(link, m_settings.LinkCase), m_tagEnd, word, end});
    }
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
