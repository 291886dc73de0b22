#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace Quenvar {

// Where one word lies in the bytes it was found in: from start up to end.
struct ByteRange
{
    qsizetype start;
    qsizetype end;
};

// A text's UTF-8 bytes with the divider that cuts them into words, read as the decoded text with
// CR LF line breaks is split: a lone CR or LF is a line break as CR LF is.
struct Utf8WordText
{
    QByteArrayView bytes;
    QByteArray divider;     // UTF-8, CR LF or without CR and LF
    bool startsText = true; // a leading byte-order mark is not text
    bool endsText = true;   // the words end where the bytes do, as if the divider followed them
};

// Finds the words of a text in its UTF-8 bytes a batch at a time, without decoding them. A word may
// hold line breaks as they are in the bytes (a lone CR or LF among them), which its entry must give
// as CR LF.
class Utf8WordScanner
{
public:
    explicit Utf8WordScanner(const Utf8WordText &text);
    // Starts the scan at from, a place where the scan of the whole bytes holds no unfinished word
    // or match (after a line break, or after a match of a divider that cannot overlap itself).
    Utf8WordScanner(const Utf8WordText &text, qsizetype from);

    // Fills ranges with up to max further words; returns how many, 0 at the end.
    qsizetype next(ByteRange *ranges, qsizetype max);
    const char *data() const { return m_text.bytes.data(); }

private:
    Utf8WordText m_text;
    qsizetype m_at = 0;        // where scanning goes on
    qsizetype m_wordStart = 0; // where the unfinished word starts
    qsizetype m_textStart = 0;
    bool m_done = false;
};

// Whether text can be read by Utf8WordScanner: its divider is CR LF or holds no line break, and
// is not empty.
bool isUtf8ScanDivider(QByteArrayView divider);

// Whether no proper beginning of divider is also its end, so that its occurrences never overlap
// and the scan takes every one of them.
bool cannotOverlapItself(QByteArrayView divider);

// A place at or before at where the scan of text holds no unfinished word: after the last line
// break or the last occurrence of a divider that cannot overlap itself; else the start.
qsizetype wordBoundaryBefore(const Utf8WordText &text, qsizetype at);

// Where the first byte outside ASCII is, or bytes.size().
qsizetype firstNonAsciiByte(QByteArrayView bytes);

} // namespace Quenvar
