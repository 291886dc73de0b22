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

PageWriter::PageWriter(const PageSettings &settings)
    : m_entries(settings)
{}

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
        QStringEncoder encoder(systemTextEncoding());
        bytes.resize(0);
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
