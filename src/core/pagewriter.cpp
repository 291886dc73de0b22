#include "pagewriter.h"

#include <QIODevice>
#include <QStringEncoder>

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

void PageWriter::compose(const WordSource &words, const ChunkSink &sink) const
{
    QString buffer;
    buffer.reserve(ChunkSize + 1024);
    buffer.append(PageHeader);
    bool going = true;
    words.forEachWord([&](QStringView item) {
        m_entries.appendEntry(item, buffer);
        if (buffer.size() >= ChunkSize) {
            going = sink(buffer, false);
            buffer.resize(0);
            buffer.reserve(ChunkSize + 1024);
        }
        return going;
    });
    if (!going)
        return;
    buffer.append(PageFooter);
    sink(buffer, true);
}

bool PageWriter::needsByteOrderMark(const WordSource &words) const
{
    if (!systemEncodingIsUtf8())
        return false;
    if (words.isAscii() && m_entries.keepsAscii())
        return false;
    bool found = false;
    compose(words, [&found](QString &chunk, bool) {
        found = !isAsciiText(chunk);
        return !found;
    });
    return found;
}

bool PageWriter::write(const WordSource &words, QIODevice &device)
{
    m_error.clear();
    if (needsByteOrderMark(words)
        && device.write(Utf8ByteOrderMark.data(), Utf8ByteOrderMark.size()) < 0) {
        m_error = device.errorString();
        return false;
    }
    QStringEncoder encoder(systemTextEncoding());
    QByteArray bytes;
    const auto writeChunk = [&](QStringView chunk) {
        bytes.resize(encoder.requiredSpace(chunk.size()));
        char *end = encoder.appendToBuffer(bytes.data(), chunk);
        const qint64 size = end - bytes.data();
        if (device.write(bytes.constData(), size) != size) {
            m_error = device.errorString();
            return false;
        }
        return true;
    };

    // Encoding and writing a chunk takes about as long as composing it: a page of more than one
    // chunk is encoded and written on a second thread while the next chunk is composed. Two
    // buffers go back and forth, so memory stays bounded.
    std::mutex mutex;
    std::condition_variable changed;
    QString handed;
    bool full = false;     // handed waits to be written
    bool finished = false; // no more chunks come
    bool failed = false;
    std::thread writer;
    const auto writeHanded = [&] {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [&] { return full || finished; });
            if (!full)
                return;
            lock.unlock();
            const bool written = writeChunk(handed);
            lock.lock();
            full = false;
            failed = !written;
            changed.notify_all();
            if (failed)
                return;
        }
    };
    compose(words, [&](QString &chunk, bool last) {
        if (last && !writer.joinable())
            return writeChunk(chunk);
        if (!writer.joinable())
            writer = std::thread(writeHanded);
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !full || failed; });
        if (failed)
            return false;
        std::swap(handed, chunk);
        full = true;
        changed.notify_all();
        return true;
    });
    if (writer.joinable()) {
        {
            const std::lock_guard lock(mutex);
            finished = true;
        }
        changed.notify_all();
        writer.join();
    }
    return m_error.isEmpty();
}

} // namespace Quenvar
