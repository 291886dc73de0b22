#pragma once

#include "makeentry.h"
#include "pagesettings.h"
#include "systemtext.h"
#include "wordsource.h"
#include "writeresult.h"

#include <QString>

#include <vector>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace Quenvar {

// Writes the link page: seven header lines, the entries, two footer lines, each ended by CR LF,
// in the system encoding.
class PageWriter
{
public:
    // Letters change case as locale maps them.
    explicit PageWriter(const PageSettings &settings, const QLocale &locale = QLocale::system());

    // A UTF-8 page that holds a character outside ASCII starts with a byte-order mark, since a
    // page without a character-set declaration is otherwise read as Latin-1.
    bool needsByteOrderMark(const WordSource &words) const;

    // Writes the whole page to device on this thread; fails with the device's reason.
    WriteResult write(const WordSource &words, QIODevice &device);
    // Writes the same page as write(words), whose items are those of the parts one after the
    // other. With workers > 0 that many threads compose the parts' pages ahead while this thread
    // writes them in order; at most workers + 1 parts wait composing or composed. A failed write
    // stops them. std::bad_alloc in a worker comes out of this call, as it would on one thread.
    WriteResult write(const WordSource &words, const std::vector<const WordSource *> &parts,
                      int workers, QIODevice &device);

private:
    // Takes composed text and returns false to stop.
    using TextSink = std::function<bool(QStringView)>;
    enum class Frame
    {
        None,
        Header,
        Footer,
        Both,
    };
    void compose(const WordSource &words, Frame frame, const TextSink &sink) const;
    // Composes the page of text's words in UTF-8 into buffer, straight from the bytes. Calls
    // handOn(buffer) after about every HandOnAfter bytes and at the end; handOn may empty the
    // buffer, and returns false to stop.
    void composeUtf8(const Utf8WordText &text, Frame frame, QByteArray &buffer,
                     const std::function<bool(QByteArray &)> &handOn) const;
    // Whether some entry of text's words holds a character outside ASCII.
    bool hasNonAsciiEntry(const Utf8WordText &text) const;
    WriteResult writeByteOrderMark(const WordSource &words, QIODevice &device) const;

    MakeEntry m_entries;
};

} // namespace Quenvar
