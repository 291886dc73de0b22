#include "pagewriter.h"

#include <QIODevice>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace Quenvar {

namespace {

constexpr auto PageHeader = QLatin1StringView("<!-- Quenvar v.1.0 beta -->\r\n"
                                              "<!-- Made with Quenvar -->\r\n"
                                              "<html>\r\n"
                                              "<head>\r\n"
                                              "<title>Quenvar</title>\r\n"
                                              "</head>\r\n"
                                              "<body>\r\n");
constexpr auto PageFooter = QLatin1StringView("</body>\r\n"
                                              "</html>\r\n");
constexpr auto Utf8ByteOrderMark = QByteArrayView("\xEF\xBB\xBF");

// Text is handed on in chunks of about this many characters, to bound memory on large pages.
constexpr qsizetype ChunkSize = 64 * 1024;

} // namespace

PageWriter::PageWriter(const PageSettings &settings)
    : m_entries(settings)
{}

void PageWriter::compose(const WordSource &words, Frame frame, const ChunkSink &sink) const
{
    QString buffer;
    buffer.reserve(ChunkSize + 1024);
    if (frame == Frame::Header || frame == Frame::Both)
        buffer.append(PageHeader);
    bool going = true;
    words.forEachWord([&](QStringView item) {
        m_entries.appendEntry(item, buffer);
        if (buffer.size() >= ChunkSize) {
            going = sink(buffer);
            buffer.resize(0);
        }
        return going;
    });
    if (!going)
        return;
    if (frame == Frame::Footer || frame == Frame::Both)
        buffer.append(PageFooter);
    if (!buffer.isEmpty())
        sink(buffer);
}

bool PageWriter::needsByteOrderMark(const WordSource &words) const
{
    if (!systemEncodingIsUtf8())
        return false;
    if (words.isAscii() && m_entries.keepsAscii())
        return false;
    bool found = false;
    compose(words, Frame::Both, [&found](QStringView chunk) {
        found = !isAsciiText(chunk);
        return !found;
    });
    return found;
}

bool PageWriter::writeBytes(QIODevice &device, const char *data, qint64 size)
{
    if (device.write(data, size) != size) {
        m_error = device.errorString();
        return false;
    }
    return true;
}

bool PageWriter::writeByteOrderMark(const WordSource &words, QIODevice &device)
{
    m_error.clear();
    return !needsByteOrderMark(words)
           || writeBytes(device, Utf8ByteOrderMark.data(), Utf8ByteOrderMark.size());
}

bool PageWriter::write(const WordSource &words, QIODevice &device)
{
    if (!writeByteOrderMark(words, device))
        return false;
    QStringEncoder encoder(systemTextEncoding());
    QByteArray bytes;
    compose(words, Frame::Both, [&](QStringView chunk) {
        bytes.resize(encoder.requiredSpace(chunk.size()));
        char *end = encoder.appendToBuffer(bytes.data(), chunk);
        return writeBytes(device, bytes.constData(), end - bytes.data());
    });
    return m_error.isEmpty();
}

bool PageWriter::write(const WordSource &words, const std::vector<const WordSource *> &parts,
                       QIODevice &device)
{
    if (!writeByteOrderMark(words, device))
        return false;
    const auto frameOf = [&parts](size_t part) {
        const bool header = part == 0;
        const bool footer = part + 1 == parts.size();
        return header && footer ? Frame::Both
               : header         ? Frame::Header
               : footer         ? Frame::Footer
                                : Frame::None;
    };
    // Both threads take the next part to compose, in order, each into a buffer, and whichever
    // finishes the part that is next on the page writes it and every part after it that is ready.
    // Writing costs about as much as composing, so neither thread may be left to do it alone.
    // The buffers bound the memory to that many parts' pages and, given back once written,
    // spare fresh allocations. Chunks end after an entry, so each encodes alone as it would in
    // the whole page.
    // std::thread rather than QThread: one plain function, joined below, needs no event loop.
    struct Buffer
    {
        QByteArray bytes;
        size_t part = 0;
        bool inUse = false; // claimed, composed or not yet written
        bool full = false;
    };
    std::array<Buffer, 4> buffers;
    std::mutex mutex;
    std::condition_variable changed;
    size_t nextUnclaimed = 0;
    size_t nextToWrite = 0;
    bool writing = false;
    bool failed = false;
    const auto bufferWhere = [&buffers](const auto &test) -> Buffer * {
        const auto found = std::find_if(buffers.begin(), buffers.end(), test);
        return found == buffers.end() ? nullptr : &*found;
    };
    const auto work = [&] {
        QStringEncoder encoder(systemTextEncoding());
        std::unique_lock lock(mutex);
        for (;;) {
            const auto isFree = [](const Buffer &buffer) { return !buffer.inUse; };
            changed.wait(lock, [&] {
                return failed || nextUnclaimed == parts.size() || bufferWhere(isFree) != nullptr;
            });
            if (failed || nextUnclaimed == parts.size())
                return;
            Buffer *buffer = bufferWhere(isFree);
            buffer->inUse = true;
            buffer->part = nextUnclaimed++;
            lock.unlock();
            buffer->bytes.resize(0);
            compose(*parts[buffer->part], frameOf(buffer->part), [&](QStringView chunk) {
                const qsizetype size = buffer->bytes.size();
                buffer->bytes.resize(size + encoder.requiredSpace(chunk.size()));
                char *end = encoder.appendToBuffer(buffer->bytes.data() + size, chunk);
                buffer->bytes.truncate(end - buffer->bytes.constData());
                return true;
            });
            lock.lock();
            buffer->full = true;
            if (writing)
                continue; // the writing thread comes to this part in turn
            writing = true;
            while (!failed) {
                Buffer *next = bufferWhere([&](const Buffer &candidate) {
                    return candidate.full && candidate.part == nextToWrite;
                });
                if (next == nullptr)
                    break;
                lock.unlock();
                const bool written =
                    writeBytes(device, next->bytes.constData(), next->bytes.size());
                lock.lock();
                failed = !written;
                next->inUse = false;
                next->full = false;
                ++nextToWrite;
                changed.notify_all();
            }
            writing = false;
        }
    };
    // Out of memory on either thread, both stop and the page fails: an exception must not leave
    // a thread, which would end the program.
    const auto workOrFail = [&] {
        try {
            work();
        } catch (const std::bad_alloc &) {
            const std::lock_guard guard(mutex);
            if (!failed || m_error.isEmpty())
                m_error = QStringLiteral("out of memory");
            failed = true;
            changed.notify_all();
        }
    };
    std::thread helper(workOrFail);
    workOrFail();
    helper.join();
    return m_error.isEmpty();
}

} // namespace Quenvar
