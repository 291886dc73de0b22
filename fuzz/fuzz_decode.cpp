// Decodes the bytes as the CLI decodes a pattern file and gives the text CR LF line breaks; checks
// both against independent implementations, and the quick UTF-8 check against Qt's. The input is
// the file's bytes.

#include "core/pagewriter.h"
#include "core/systemtext.h"
#include "core/utf8check.h"
#include "core/utf8checkversions.h"
#include "fuzzcheck.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

using namespace Quenvar;
using Quenvar::Fuzz::check;

const char Quenvar::Fuzz::TargetName[] = "fuzz_decode";

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";

// Decodes well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing
// above U+10FFFF, no sequence cut off; noncharacters are well-formed. Nothing for other bytes.
std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QString text;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const uchar lead = uchar(bytes[i]);
        if (lead < 0x80) {
            text.append(QChar(lead));
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (size - i < length)
            return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const uchar next = uchar(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        if (code >= 0x10000) {
            text.append(QChar(char16_t(0xD800 + ((code - 0x10000) >> 10))));
            text.append(QChar(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF))));
        } else {
            text.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return text;
}

// Every break (CR LF, lone CR, lone LF) becomes CR LF, character by character.
QString referenceLineBreaks(QStringView text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            result += u"\r\n";
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (text[i] == u'\n') {
            result += u"\r\n";
        } else {
            result += text[i];
        }
    }
    return result;
}

void checkLineBreaks(const QString &text)
{
    const QString result = withCrLfLineBreaks(text);
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (result[i] == u'\r')
            check(i + 1 < result.size() && result[i + 1] == u'\n', "a CR not followed by LF");
        if (result[i] == u'\n')
            check(i > 0 && result[i - 1] == u'\r', "an LF not preceded by CR");
    }
    check(result == referenceLineBreaks(text), "line breaks differ from the reference");
    check(withCrLfLineBreaks(result) == result, "a second pass changes the text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The reference decoder is UTF-8's.
    check(systemEncodingIsUtf8(), "system encoding is not UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    // One leading byte-order mark is not part of the text; a second one is.
    const QByteArrayView body = bytes.startsWith(Bom) ? bytes.sliced(Bom.size()) : bytes;

    const QString untouched = QStringLiteral("untouched");
    QString text = untouched;
    const bool decoded = decodeSystemText(bytes, text);
    const std::optional<QString> expected = decodeUtf8(body);
    check(decoded == expected.has_value(),
          decoded ? "accepted bytes that are not well-formed UTF-8" : "rejected well-formed UTF-8");
    if (!decoded) {
        check(text == untouched, "a failed decode changed the text");
    } else {
        check(text == *expected, "decoded text differs from the reference decoder");
        check(text.toUtf8() == body, "decoded text does not encode back to the same bytes");
        checkLineBreaks(text);
    }

    // The quick check gives Qt's answer in every version the processor runs.
    const bool valid = bytes.isValidUtf8();
    check(isValidUtf8(bytes) == valid, "isValidUtf8 disagrees with Qt");
    check(Detail::isValidUtf8Plain(bytes) == valid, "isValidUtf8Plain disagrees with Qt");
#if QUENVAR_UTF8_CHECK_AVX_VERSIONS
    if (Detail::avxAvailable())
        check(Detail::isValidUtf8Avx(bytes) == valid, "isValidUtf8Avx disagrees with Qt");
    if (Detail::avx2Available())
        check(Detail::isValidUtf8Avx2(bytes) == valid, "isValidUtf8Avx2 disagrees with Qt");
#endif

    // The break conversion sees any text too, lone surrogates included.
    checkLineBreaks(Fuzz::utf16Text(bytes));
    return 0;
}
