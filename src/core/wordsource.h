#pragma once

#include "splitwords.h"
#include "utf8words.h"

#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace Quenvar {

// The items of one page in list order, visited as often as the writer needs them.
class WordSource
{
public:
    using Visitor = std::function<bool(QStringView)>; // returns false to stop

    virtual ~WordSource() = default;
    virtual void forEachWord(const Visitor &visit) const = 0;
    // Whether every character of every item is ASCII.
    virtual bool isAscii() const = 0;
    // The UTF-8 bytes the items are cut from, where Utf8WordScanner finds the same items in them.
    virtual std::optional<Utf8WordText> utf8Text() const { return std::nullopt; }
};

// A word list that is already split.
class WordListSource final : public WordSource
{
public:
    explicit WordListSource(const QStringList &words)
        : m_words(words)
    {}
    void forEachWord(const Visitor &visit) const override;
    bool isAscii() const override;

private:
    const QStringList &m_words;
};

// A text still in the bytes of the system encoding, as a file holds it: decoded and split a piece
// at a time, so that a large file never needs a UTF-16 copy of its own size. Its words are those
// SplitWords gives for the decoded text with CR LF line breaks.
class EncodedTextWordSource final : public WordSource
{
public:
    // Checks the bytes, which are not copied.
    EncodedTextWordSource(QByteArrayView bytes, QStringView divider);
    // Whether the bytes are valid text in the system encoding; only then are there words.
    bool isValid() const { return m_valid; }
    void forEachWord(const Visitor &visit) const override;
    bool isAscii() const override { return m_ascii; }
    std::optional<Utf8WordText> utf8Text() const override;

    // Parts that follow one another, whose words one after the other are this one's, so that their
    // pages can be composed at the same time: each ends at the first line break from size bytes
    // on, or, for a divider without line breaks that cannot overlap itself, read as UTF-8, after
    // the first occurrence of the divider that ends there or later. Only this one where no such
    // end is known: another divider, or none after size bytes.
    std::vector<EncodedTextWordSource> parts(qsizetype size) const;

private:
    // The bytes from from to to of source, which is valid; to is its end or a boundary after a
    // line break, with the line break as divider.
    EncodedTextWordSource(const EncodedTextWordSource &source, qsizetype from, qsizetype to);

    QByteArrayView m_bytes;
    QString m_divider;
    QByteArray m_utf8Divider; // empty where the bytes are not read as UTF-8
    bool m_valid;
    bool m_ascii;
    // Whether the bytes end the text: the words of an earlier part are those that end within it.
    bool m_endsText = true;
    bool m_startsText = true;
};

bool isAsciiText(QStringView text);

} // namespace Quenvar
