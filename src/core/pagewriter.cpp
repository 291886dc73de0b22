#include "pagewriter.h"

#include <QIODevice>
#include <QStringEncoder>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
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

// Composed text is handed on, to be encoded, once it holds about this many characters: the
// buffers stay small and warm however large the page.
constexpr qsizetype HandOnAfter = 64 * 1024;

// Words found in the bytes at a time, before their entries are written.
constexpr qsizetype WordsAtATime = 256;

// Threads that compose the parts given to them, in the order given. Going, it drops the parts not
// yet begun and ends the threads once the parts begun have seen ending() and stopped.
class Workers
{
public:
    using Task = std::function<QByteArray()>;

    explicit Workers(int count)
    {
        try {
            for (int i = 0; i < count; ++i)
                m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            // Fewer threads than asked for; with none, parts are composed when they are due.
        }
    }
    ~Workers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ending.store(true, std::memory_order_relaxed);
            m_tasks.clear();
        }
        m_changed.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

    bool ending() const { return m_ending.load(std::memory_order_relaxed); }

    std::future<QByteArray> compose(Task task)
    {
        if (m_threads.empty())
            return std::async(std::launch::deferred, std::move(task));
        std::packaged_task<QByteArray()> packaged(std::move(task));
        std::future<QByteArray> composed = packaged.get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(packaged));
        }
        m_changed.notify_one();
        return composed;
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return ending() || !m_tasks.empty(); });
            if (ending())
                return;
            std::packaged_task<QByteArray()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task(); // an exception goes into the future
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::packaged_task<QByteArray()>> m_tasks;
    std::atomic<bool> m_ending = false;
    std::vector<std::thread> m_threads;
};

WriteResult writeBytes(QIODevice &device, const char *data, qint64 size)
{
    if (device.write(data, size) != size)
        return WriteResult::failure(device.errorString());
    return {};
}

} // namespace

PageWriter::PageWriter(const PageSettings &settings, const QLocale &locale)
    : m_entries(settings, locale)
{}

void PageWriter::composeUtf8(const Utf8WordText &text, Frame frame, QByteArray &buffer,
                             const std::function<bool(QByteArray &)> &handOn) const
{
    if (frame == Frame::Header || frame == Frame::Both)
        buffer.append(PageHeader);
    Utf8WordScanner scanner(text);
    ByteRange ranges[WordsAtATime];
    QString scratch;
    qsizetype handedOnAt = buffer.size();
    for (qsizetype count; (count = scanner.next(ranges, WordsAtATime)) > 0;) {
        m_entries.appendEntriesUtf8(scanner.data(), ranges, count, buffer, scratch);
        if (buffer.size() - handedOnAt >= HandOnAfter) {
            if (!handOn(buffer))
                return;
            handedOnAt = buffer.size();
        }
    }
    if (frame == Frame::Footer || frame == Frame::Both)
        buffer.append(PageFooter);
    handOn(buffer);
}

bool PageWriter::hasNonAsciiEntry(const Utf8WordText &text) const
{
    // Where the settings keep ASCII, the entry of an ASCII word is ASCII: the words before the
    // first byte outside ASCII need no look.
    qsizetype from = 0;
    if (m_entries.keepsAscii()) {
        const qsizetype first = firstNonAsciiByte(text.bytes);
        if (first == text.bytes.size())
            return false;
        from = wordBoundaryBefore(text, first);
    }
    Utf8WordScanner scanner(text, from);
    ByteRange ranges[WordsAtATime];
    QString scratch;
    QByteArray entries;
    for (qsizetype count; (count = scanner.next(ranges, WordsAtATime)) > 0;) {
        entries.resize(0);
        m_entries.appendEntriesUtf8(scanner.data(), ranges, count, entries, scratch);
        if (firstNonAsciiByte(entries) < entries.size())
            return true;
    }
    return false;
}

void PageWriter::compose(const WordSource &words, Frame frame, const TextSink &sink) const
{
    QString buffer;
    buffer.reserve(HandOnAfter + 1024);
    if (frame == Frame::Header || frame == Frame::Both)
        buffer.append(PageHeader);
    bool going = true;
    words.forEachWord([&](QStringView item) {
        m_entries.appendEntry(item, buffer);
        if (buffer.size() >= HandOnAfter) {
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
    if (const std::optional<Utf8WordText> text = words.utf8Text())
        return hasNonAsciiEntry(*text);
    bool found = false;
    compose(words, Frame::Both, [&found](QStringView text) {
        found = !isAsciiText(text);
        return !found;
    });
    return found;
}

WriteResult PageWriter::writeByteOrderMark(const WordSource &words, QIODevice &device) const
{
    if (!needsByteOrderMark(words))
        return {};
    return writeBytes(device, Utf8ByteOrderMark.data(), Utf8ByteOrderMark.size());
}

WriteResult PageWriter::write(const WordSource &words, QIODevice &device)
{
    WriteResult result = writeByteOrderMark(words, device);
    if (!result.ok())
        return result;
    if (const std::optional<Utf8WordText> text = words.utf8Text()) {
        QByteArray buffer;
        buffer.reserve(HandOnAfter + 4096);
        composeUtf8(*text, Frame::Both, buffer, [&](QByteArray &bytes) {
            result = writeBytes(device, bytes.constData(), bytes.size());
            bytes.resize(0);
            return result.ok();
        });
        return result;
    }
    QStringEncoder encoder(systemTextEncoding());
    QByteArray bytes;
    compose(words, Frame::Both, [&](QStringView text) {
        bytes.resize(encoder.requiredSpace(text.size()));
        const char *end = encoder.appendToBuffer(bytes.data(), text);
        result = writeBytes(device, bytes.constData(), end - bytes.constData());
        return result.ok();
    });
    return result;
}

WriteResult PageWriter::write(const WordSource &words, const std::vector<const WordSource *> &parts,
                              int workers, QIODevice &device)
{
    if (workers < 1 || parts.size() < 2)
        return write(words, device);
    WriteResult result = writeByteOrderMark(words, device);
    if (!result.ok())
        return result;
    const auto frameOf = [&parts](size_t part) {
        const bool header = part == 0;
        const bool footer = part + 1 == parts.size();
        return header && footer ? Frame::Both
               : header         ? Frame::Header
               : footer         ? Frame::Footer
                                : Frame::None;
    };
    // Once the page fails, for whatever reason, the parts still composing stop at their next
    // hand-on. The text handed on ends after an entry, so each encodes alone as it would in the
    // whole page.
    Workers composers(workers);
    const auto composePart = [&](size_t part, QByteArray bytes) {
        bytes.resize(0);
        if (const std::optional<Utf8WordText> text = parts[part]->utf8Text()) {
            composeUtf8(*text, frameOf(part), bytes,
                        [&composers](QByteArray &) { return !composers.ending(); });
            return bytes;
        }
        QStringEncoder encoder(systemTextEncoding());
        compose(*parts[part], frameOf(part), [&](QStringView text) {
            const qsizetype size = bytes.size();
            bytes.resize(size + encoder.requiredSpace(text.size()));
            const char *end = encoder.appendToBuffer(bytes.data() + size, text);
            bytes.truncate(end - bytes.constData());
            return !composers.ending();
        });
        return bytes;
    };

    // The parts composing or composed, in page order: at most workers + 1 of them, and the one
    // being written, are held at a time. Written parts' buffers are used again, sparing the faults
    // of fresh memory.
    std::deque<std::future<QByteArray>> ahead;
    QByteArray spare;
    size_t next = 0;
    const auto composeAhead = [&] {
        while (next < parts.size() && ahead.size() <= size_t(workers)) {
            ahead.push_back(
                composers.compose([&composePart, part = next, bytes = std::move(spare)]() mutable {
                    return composePart(part, std::move(bytes));
                }));
            spare = QByteArray();
            ++next;
        }
    };
    // An exception from a worker (out of memory) comes out of get() and leaves, as it would on
    // one thread.
    composeAhead();
    while (!ahead.empty() && result.ok()) {
        QByteArray bytes = ahead.front().get();
        ahead.pop_front();
        composeAhead();
        result = writeBytes(device, bytes.constData(), bytes.size());
        spare = std::move(bytes);
    }
    return result;
}

} // namespace Quenvar
