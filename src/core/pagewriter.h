#pragma once

#include "makeentry.h"
#include "pagesettings.h"
#include "systemtext.h"
#include "wordsource.h"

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
    explicit PageWriter(const PageSettings &settings);

    // A UTF-8 page that holds a character outside ASCII starts with a byte-order mark, since a
    // page without a character-set declaration is otherwise read as Latin-1.
    bool needsByteOrderMark(const WordSource &words) const;

    // Writes the whole page to device. On failure returns false and keeps the reason.
    bool write(const WordSource &words, QIODevice &device);
    // Writes the same page as write(words), whose items are those of the parts one after the
    // other, composing and writing the parts on two threads.
    bool write(const WordSource &words, const std::vector<const WordSource *> &parts,
               QIODevice &device);
    QString errorString() const { return m_error; }

private:
    using ChunkSink = std::function<bool(QStringView)>; // returns false to stop
    enum class Frame
    {
        None,
        Header,
        Footer,
        Both,
    };
    void compose(const WordSource &words, Frame frame, const ChunkSink &sink) const;
    bool writeByteOrderMark(const WordSource &words, QIODevice &device);
    bool writeBytes(QIODevice &device, const char *data, qint64 size);

    MakeEntry m_entries;
    QString m_error;
};

} // namespace Quenvar
