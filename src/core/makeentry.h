#pragma once

#include "pagesettings.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Quenvar {

// Turns items of the word list into their entries, the lines that stand for them in the page,
// under one set of link settings.
class MakeEntry
{
public:
    explicit MakeEntry(const PageSettings &settings);

    // Appends the item's entry to out: the anchor and "<br>", or the pattern line, each followed
    // by CR LF. Returns false and appends nothing when the item is skipped.
    bool appendEntry(QStringView item, QString &out) const;

    // Whether items of ASCII characters only always give entries of ASCII characters only.
    bool keepsAscii() const;

private:
    // Appends the anchor element of item to out, closed by end ("</a>" and whatever follows it);
    // false, appending nothing, when the item is skipped.
    bool appendAnchor(QStringView item, QString &out, QStringView end) const;
    // appendAnchor for a link and a word of kept case, the usual settings, where the word needs no
    // string of its own.
    bool appendKeptAnchor(QStringView item, QString &out, QStringView end) const;
    void appendPatternLine(QStringView anchor, QString &out) const;
    QString convertCase(const QString &text, CaseChoice choice) const;

    PageSettings m_settings;
    bool m_keptCase; // links and words of kept case, written by appendKeptAnchor
    QStringList m_patternParts;
    // The anchor's fixed text, joined once: the link before and after the word, the rest of the
    // opening tag, and for links of kept case the whole text before and between the words.
    QString m_linkStart;
    QString m_linkEnd;
    QString m_tagEnd;
    QString m_keptAnchorStart;
    QString m_keptAnchorMiddle;
    QLocale m_locale;
};

// item without the nine characters that cannot stand in file names.
QString stripFileNameChars(QStringView item);

} // namespace Quenvar
