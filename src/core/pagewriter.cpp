#include "pagewriter.h"

#include <QIODevice>
#include <QStringEncoder>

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
            going = sink(buffer);
            buffer.resize(0);
        }
        return going;
    });
    if (!going)
        return;
    buffer.append(PageFooter);
    sink(buffer);
}

bool PageWriter::needsByteOrderMark(const WordSource &words) const
{
    if (!systemEncodingIsUtf8())
        return false;
    if (words.isAscii() && m_entries.keepsAscii())
        return false;
    bool found = false;
    compose(words, [&found](QStringView chunk) {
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
    compose(words, [&](QStringView chunk) {
        bytes.resize(encoder.requiredSpace(chunk.size()));
        char *end = encoder.appendToBuffer(bytes.data(), chunk);
        const qint64 size = end - bytes.data();
        if (device.write(bytes.constData(), size) != size) {
            m_error = device.errorString();
            return false;
        }
        return true;
    });
    return m_error.isEmpty();
}

} // namespace Quenvar
