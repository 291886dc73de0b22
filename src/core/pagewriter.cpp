#include "pagewriter.h"

#include <QIODevice>
#include <QStringEncoder>

#include <array>
#include <condition_variable>
#include <mutex>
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
    // The parts alternate between this thread, which composes the even ones and writes them all
    // in order, and a helper that composes each odd one into memory meanwhile. Two buffers, each
    // given back once written, bound the memory to two parts' pages and spare fresh allocations.
    // Chunks end after an entry, so each encodes alone as it would in the whole page.
    // std::thread rather than QThread: one plain function, joined below, needs no event loop.
    struct Buffer
    {
        QByteArray bytes;
        bool full = false;
    };
    std::array<Buffer, 2> buffers;
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    std::thread helper([&] {
        QStringEncoder encoder(systemTextEncoding());
        for (size_t part = 1; part < parts.size(); part += 2) {
            Buffer &buffer = buffers[part / 2 % 2];
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || !buffer.full; });
                if (stop)
                    return;
            }
            buffer.bytes.resize(0);
            compose(*parts[part], frameOf(part), [&](QStringView chunk) {
                const qsizetype size = buffer.bytes.size();
                buffer.bytes.resize(size + encoder.requiredSpace(chunk.size()));
                char *end = encoder.appendToBuffer(buffer.bytes.data() + size, chunk);
                buffer.bytes.truncate(end - buffer.bytes.constData());
                return true;
            });
            std::lock_guard lock(mutex);
            buffer.full = true;
            changed.notify_all();
        }
    });
    QStringEncoder encoder(systemTextEncoding());
    QByteArray bytes;
    for (size_t part = 0; part < parts.size() && m_error.isEmpty(); ++part) {
        if (part % 2 == 0) {
            compose(*parts[part], frameOf(part), [&](QStringView chunk) {
                bytes.resize(encoder.requiredSpace(chunk.size()));
                char *end = encoder.appendToBuffer(bytes.data(), chunk);
                return writeBytes(device, bytes.constData(), end - bytes.data());
            });
            continue;
        }
        Buffer &buffer = buffers[part / 2 % 2];
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return buffer.full; });
        }
        writeBytes(device, buffer.bytes.constData(), buffer.bytes.size());
        std::lock_guard lock(mutex);
        buffer.full = false;
        changed.notify_all();
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
    }
    helper.join();
    return m_error.isEmpty();
}

} // namespace Quenvar
