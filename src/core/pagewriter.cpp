#include "pagewriter.h"

#include <QIODevice>
#include <QStringEncoder>

#include <atomic>
#include <thread>
#include <vector>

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
    if (frame != Frame::Footer)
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
    if (frame != Frame::Header)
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

bool PageWriter::write(const WordSource &words, const WordSource &first, const WordSource &second,
                       QIODevice &device)
{
    if (!writeByteOrderMark(words, device))
        return false;
    // std::thread rather than QThread or Qt Concurrent: one plain function, joined below, needs no
    // event loop and no further Qt module. The second part waits in memory, in the chunks it was
    // encoded in, until the first part is written. Chunks end after an entry, so each encodes
    // alone as it would in the whole page.
    std::vector<QByteArray> secondBytes;
    std::atomic<bool> stop = false;
    std::thread composer([&] {
        QStringEncoder encoder(systemTextEncoding());
        compose(second, Frame::Footer, [&](QStringView chunk) {
            secondBytes.push_back(encoder.encode(chunk));
            return !stop.load(std::memory_order_relaxed);
        });
    });
    QStringEncoder encoder(systemTextEncoding());
    QByteArray bytes;
    compose(first, Frame::Header, [&](QStringView chunk) {
        bytes.resize(encoder.requiredSpace(chunk.size()));
        char *end = encoder.appendToBuffer(bytes.data(), chunk);
        return writeBytes(device, bytes.constData(), end - bytes.data());
    });
    stop = !m_error.isEmpty();
    composer.join();
    for (const QByteArray &chunk : secondBytes) {
        if (!m_error.isEmpty() || !writeBytes(device, chunk.constData(), chunk.size()))
            return false;
    }
    return m_error.isEmpty();
}

} // namespace Quenvar
