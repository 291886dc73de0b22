// The floor that bench/run measures quenvar-cli against: the page of `quenvar-cli --path fruit/
// FILE` (default settings otherwise), written by one thread doing nothing the page does not need.
// The input is mapped, its UTF-8 checked once, its line ends found 64 bytes at a time, and short
// words copied with fixed-size moves into a 128 KiB buffer. Not part of the program or its tests.
// Where the page goes costs what it costs quenvar-cli: a pipe on standard output is enlarged to
// 1 MiB where the system allows, and -o writes a new file without a name beside FILE's target,
// syncs its data when a file is there to be replaced, names it beside the target and renames it
// over the target.
//
// Usage: limit FILE [-o OUTPUT]   (without -o the page goes to standard output)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t BufferSize = 128 * 1024;
// Fixed-size moves write up to this far past an entry's end.
constexpr std::size_t Slack = 64;
alignas(64) char buffer[BufferSize + Slack];
std::size_t used = 0;
const unsigned char *inputEnd = nullptr;
int output = STDOUT_FILENO;

[[noreturn]] void fail(const char *what, const char *why)
{
    std::fprintf(stderr, "limit: %s: %s\n", what, why);
    std::exit(1);
}

void writeAll(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(output, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail("output", std::strerror(errno));
        data += written;
        size -= std::size_t(written);
    }
}

void flush()
{
    writeAll(buffer, used);
    used = 0;
}

void append(const char *text, std::size_t size)
{
    if (used + size > BufferSize)
        flush();
    if (size > BufferSize)
        return writeAll(text, size);
    std::memcpy(buffer + used, text, size);
    used += size;
}

// Whether the bytes are UTF-8 as Qt decodes it (no overlong forms, no surrogates, nothing past
// U+10FFFF); nonAscii tells whether any byte is 128 or more.
bool isUtf8(const unsigned char *p, const unsigned char *end, bool &nonAscii)
{
    nonAscii = false;
    while (p < end) {
        if (end - p >= 64) {
            std::uint64_t words[8];
            std::memcpy(words, p, 64);
            std::uint64_t all = 0;
            for (std::uint64_t w : words)
                all |= w;
            if ((all & 0x8080808080808080) == 0) {
                p += 64;
                continue;
            }
        }
        // Words outside ASCII are short and spread out: ASCII in between, eight bytes at a time.
        std::uint64_t eight;
        if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080) == 0)) {
            p += 8;
            continue;
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        nonAscii = true;
        int more = 0;
        std::uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF)
            more = 1, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, code = c & 0x07;
        else
            return false;
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (p[i] & 0x3F);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            || (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        p += more + 1;
    }
    return true;
}

bool isStripped(unsigned char c)
{
    return std::memchr("\\/<>?*:|\"", c, 9) != nullptr;
}

// Copies 16 or 32 bytes: a word this short needs no loop whose end depends on its length.
void copyShort(char *to, const void *from, std::size_t size)
{
    std::memcpy(to, from, 16);
    if (size > 16)
        std::memcpy(to + 16, static_cast<const char *>(from) + 16, 16);
}

// The entry of one line of the input: skipped when empty without the nine characters.
void writeEntry(const unsigned char *word, std::size_t size, bool stripped)
{
    if (size == 0)
        return;
    static const char start[16] = "<a href=\"fruit/"; // 15 characters
    static const char middle[8] = ".html\">";         // 7
    static const char end[16] = "</a>\r\n<br>\r\n";   // 12
    const std::size_t most = 15 + 7 + 12 + 2 * size;
    if (used + most > BufferSize)
        flush();
    if (most > BufferSize) { // a line of more than 64 KB, through strings of its own
        std::string kept;
        for (std::size_t i = 0; i < size; ++i) {
            if (!stripped || !isStripped(word[i]))
                kept += char(word[i]);
        }
        if (!kept.empty()) {
            const std::string entry = start + kept + middle + kept + end;
            writeAll(entry.data(), entry.size());
        }
        return;
    }
    char *out = buffer + used;
    std::memcpy(out, start, 16);
    char *const link = out + 15;
    std::size_t kept = size;
    if (stripped) {
        kept = 0;
        for (std::size_t i = 0; i < size; ++i) {
            link[kept] = char(word[i]);
            kept += !isStripped(word[i]);
        }
        if (kept == 0)
            return;
    } else if (size <= 32 && inputEnd - word >= 32) {
        copyShort(link, word, size);
    } else {
        std::memcpy(link, word, size);
    }
    std::memcpy(link + kept, middle, 8);
    char *const visible = link + kept + 7;
    if (kept <= 32)
        copyShort(visible, link, kept);
    else
        std::memcpy(visible, link, kept);
    std::memcpy(visible + kept, end, 16);
    used = std::size_t(visible + kept + 12 - buffer);
}

// Where the 64 bytes at p hold a line end, and where one of the nine characters: one bit a byte.
void findBytes(const unsigned char *p, std::uint64_t &breaks, std::uint64_t &nine)
{
    breaks = nine = 0;
#if defined(__SSE2__)
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        const auto eq = [&v](int c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(char(c))); };
        const auto orEq = [&v](int bit, int c) {
            return _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(char(bit))),
                                  _mm_set1_epi8(char(c)));
        };
        const __m128i lineEnd = _mm_or_si128(eq('\n'), eq('\r'));
        // The nine pair up where one bit tells them apart: * : / ? < > \ | and ".
        const __m128i found =
            _mm_or_si128(_mm_or_si128(orEq(0x10, ':'), orEq(0x10, '?')),
                         _mm_or_si128(_mm_or_si128(orEq(0x02, '>'), orEq(0x20, '|')), eq('"')));
        breaks |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(lineEnd))) << (16 * i);
        nine |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(found))) << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i) {
        breaks |= std::uint64_t(p[i] == '\n' || p[i] == '\r') << i;
        nine |= std::uint64_t(isStripped(p[i])) << i;
    }
#endif
}

// The folder of path, for a file made beside it.
std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file beside target, without a name where the file system allows; name is empty then.
int openReplacement(const std::string &target, std::string &name)
{
#ifdef O_TMPFILE
    const int unnamed = open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return unnamed;
#endif
    name = target + ".XXXXXX";
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named < 0)
        fail(target.c_str(), std::strerror(errno));
    return named;
}

// Makes the new file the target, once its data is on the disk where it replaces a file.
void replace(int descriptor, std::string name, const std::string &target, bool existing)
{
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(descriptor, 0666 & ~mask) != 0 || (existing && fdatasync(descriptor) != 0))
        fail(target.c_str(), std::strerror(errno));
    if (name.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
        for (;;) {
            unsigned random = 0;
            if (getrandom(&random, sizeof random, 0) != sizeof random)
                fail("getrandom", std::strerror(errno));
            name = target + "." + std::to_string(random);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                break;
            if (errno != EEXIST)
                fail(target.c_str(), std::strerror(errno));
        }
    }
    if (close(descriptor) != 0 || rename(name.c_str(), target.c_str()) != 0)
        fail(target.c_str(), std::strerror(errno));
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc != 2 && argc != 4) || (argc == 4 && std::strcmp(argv[2], "-o") != 0)) {
        std::fprintf(stderr, "usage: limit FILE [-o OUTPUT]\n");
        return 2;
    }
    std::string target;
    std::string temporary;
    bool existing = false;
    if (argc == 4) {
        target = argv[3];
        struct stat old
        {};
        existing = stat(target.c_str(), &old) == 0;
        output = openReplacement(target, temporary);
    } else {
        struct stat out
        {};
        if (fstat(STDOUT_FILENO, &out) == 0 && S_ISFIFO(out.st_mode)
            && fcntl(STDOUT_FILENO, F_GETPIPE_SZ) < (1 << 20)) {
            fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
        }
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat info
    {};
    if (fd < 0 || fstat(fd, &info) != 0)
        fail(argv[1], std::strerror(errno));
    const std::size_t size = std::size_t(info.st_size);
    const unsigned char *data = reinterpret_cast<const unsigned char *>("");
    if (size > 0) {
        void *mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped == MAP_FAILED)
            fail(argv[1], std::strerror(errno));
        data = static_cast<const unsigned char *>(mapped);
    }
    inputEnd = data + size;
    const unsigned char *p = data;
    if (size >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    bool nonAscii = false;
    if (!isUtf8(p, inputEnd, nonAscii))
        fail(argv[1], "not valid UTF-8");

    if (nonAscii)
        append("\xEF\xBB\xBF", 3);
    const char header[] = "<!-- Quenvar v.1.0 beta -->\r\n<!-- Made with Quenvar -->\r\n<html>\r\n"
                          "<head>\r\n<title>Quenvar</title>\r\n</head>\r\n<body>\r\n";
    append(header, sizeof header - 1);

    // Every CR and LF ends a line: a CR LF pair leaves an empty line between them, which is
    // skipped as every empty word is.
    const unsigned char *line = p;
    bool lineStripped = false;
    while (p < inputEnd) {
        unsigned char tail[64] = {};
        const unsigned char *block = p;
        if (inputEnd - p < 64) {
            std::memcpy(tail, p, std::size_t(inputEnd - p));
            block = tail;
        }
        std::uint64_t breaks;
        std::uint64_t nine;
        findBytes(block, breaks, nine);
        while (breaks != 0) {
            const int at = __builtin_ctzll(breaks);
            const bool stripped = lineStripped || (nine & ((std::uint64_t(1) << at) - 1)) != 0;
            writeEntry(line, std::size_t(p + at - line), stripped);
            line = p + at + 1;
            lineStripped = false;
            nine &= ~((std::uint64_t(2) << at) - 1);
            breaks &= breaks - 1;
        }
        lineStripped |= nine != 0;
        p += 64;
    }
    if (line < inputEnd)
        writeEntry(line, std::size_t(inputEnd - line), lineStripped);

    const char footer[] = "</body>\r\n</html>\r\n";
    append(footer, sizeof footer - 1);
    flush();
    if (!target.empty())
        replace(output, temporary, target, existing);
    return 0;
}
