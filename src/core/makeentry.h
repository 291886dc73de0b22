#pragma once

#include "pagesettings.h"
#include "utf8words.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace Quenvar {

class CaseMemo;

// Turns items of the word list into their entries, the lines that stand for them in the page,
// under one set of link settings.
class MakeEntry
{
public:
    // Letters change case as locale maps them: the user's own by default.
    explicit MakeEntry(const PageSettings &settings, const QLocale &locale = QLocale::system());

    // Appends the item's entry to out: the anchor and "<br>", or the pattern line, each followed
    // by CR LF. Returns false and appends nothing when the item is skipped.
    bool appendEntry(QStringView item, QString &out) const;

    // Appends to out, in UTF-8, the entries of the words of text (UTF-8) that ranges give, each as
    // appendEntry gives it for the decoded word with CR LF line breaks. Words are written from
    // their bytes where the rules allow; others (the locale's case mapping, a lone CR or LF) go
    // through appendEntry one at a time, with scratch reused between calls.
    void appendEntriesUtf8(const char *text, const ByteRange *ranges, qsizetype count,
                           QByteArray &out, QString &scratch) const;

    // Whether items of ASCII characters only always give entries of ASCII characters only.
    bool keepsAscii() const;

private:
    // Appends the entry's head, the anchor element of item and the entry's end to out; false,
    // appending nothing, when the item is skipped.
    bool appendAnchor(QStringView item, QString &out) const;
    // appendAnchor through the locale's case mapping, for words that need it.
    bool appendMappedAnchor(QStringView item, QString &out) const;
    // The entry of a pattern whose placeholder is absent or repeated, around the anchor in out.
    bool appendPatternEntry(QStringView item, QString &out) const;
    QString convertCase(const QString &text, CaseChoice choice) const;
    // The entry of the word, through appendEntry, encoded and appended to out.
    void appendDecodedEntry(QByteArrayView word, QByteArray &out, QString &scratch) const;

    // How words are written from their bytes: as they are, with ASCII case mapping when they
    // are ASCII, or none of them (every entry through appendEntry).
    enum class Utf8Way
    {
        Kept,
        AsciiCase,
        Decoded,
    };

    PageSettings m_settings;
    QLocale m_locale;
    bool m_keptCase; // links and words of kept case: the word needs no case mapping at all
    // Words of ASCII characters take ASCII case mapping, which gives the locale's bytes for them
    // (not so in Turkish, for one); the link's case covers path and file type too, so they must
    // be ASCII as well.
    bool m_asciiMapping;
    bool m_onePlaceholder; // list entries, or a pattern holding the link once
    QStringList m_patternParts;
    // The anchor's fixed text, joined once: the link before and after the word, the rest of the
    // opening tag; the whole text before and between the words for words of ASCII case; the
    // pattern's text before the anchor, and the end of the entry after "</a>".
    QString m_linkStart;
    QString m_linkEnd;
    QString m_tagEnd;
    QString m_entryHead;
    QString m_entryEnd;
    QString m_anchorStart;
    QString m_anchorMiddle;
    Utf8Way m_utf8Way;
    // m_anchorStart, m_anchorMiddle and m_entryEnd in UTF-8, each followed by Padding bytes so
    // that it may be copied in whole sixteens.
    static constexpr qsizetype Padding = 16;
    QByteArray m_utf8AnchorStart;
    QByteArray m_utf8AnchorMiddle;
    QByteArray m_utf8EntryEnd;
    // The locale's case mapping of single characters outside ASCII, for words written from their
    // bytes; shared by copies and by the threads that compose at the same time. Null where a
    // letter's case may depend on its neighbours beyond the Greek capital sigma (Turkish,
    // Azerbaijani, Lithuanian, Greek) or words are not written from bytes with case mapping.
    std::shared_ptr<CaseMemo> m_caseMemo;
};

// item without the nine characters that cannot stand in file names.
QString stripFileNameChars(QStringView item);

} // namespace Quenvar
