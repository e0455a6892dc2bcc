#include "text/html_text.h"

#include "base/db_error.h"
#include "platform/per_thread.h"

#include <QStringEncoder>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define KORAX_HAVE_SSE2 1
#endif

namespace korax::text {
namespace {

constexpr bool needsEscape(char16_t c) {
    return c == u'&' || c == u'<' || c == u'>' || c == u'"';
}

// Windows-1252 agrees with Unicode on ASCII and on U+00A0 to U+00FF, which is nearly every
// character of a German report: those bytes are written straight, and only the rest (the euro
// sign, typographic quotes, anything foreign) is put to the converter one code point at a time.
constexpr bool sameByte(char16_t c) {
    return c < 0x80 || (c >= 0xA0 && c <= 0xFF);
}

// Copies the leading characters that are their own byte and returns how many there are. dst has
// room for n bytes; what is written past the run is overwritten by the caller. Where SSE2 is
// there (every x86-64), 16 characters at a time are tested and narrowed in a few instructions.
qsizetype copySameBytes(const char16_t* src, qsizetype n, char* dst) {
    qsizetype i = 0;
#ifdef KORAX_HAVE_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i latin1Top = _mm_set1_epi16(0xFF);
    const __m128i controlStart = _mm_set1_epi16(std::int16_t(0x80));
    const __m128i controlLast = _mm_set1_epi16(0x1F);
    // All ones in the lanes of characters above U+00FF or in U+0080 to U+009F.
    const auto others = [&](__m128i c) {
        const __m128i fits = _mm_cmpeq_epi16(_mm_subs_epu16(c, latin1Top), zero);
        const __m128i control =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(c, controlStart), controlLast), zero);
        return _mm_or_si128(_mm_andnot_si128(fits, _mm_cmpeq_epi16(zero, zero)), control);
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
        if (_mm_movemask_epi8(_mm_or_si128(others(a), others(b))) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n && sameByte(src[i]); ++i)
        dst[i] = static_cast<char>(src[i]);
    return i;
}

QStringEncoder& encoder() {
    // Its error flag stays set once a character failed, so it is not consulted; an unmappable
    // character shows as the converter's substitute byte 0x1A instead, which no character that
    // reaches the converter maps to (U+001A is ASCII and never gets there).
    static platform::PerThread<QStringEncoder> encoders(
        +[] { return QStringEncoder("windows-1252", QStringConverter::Flag::Stateless); });
    QStringEncoder& enc = encoders.get();
    if (!enc.isValid())
        throw base::DbError(QStringLiteral("Die Zeichenkodierung Windows-1252 steht auf diesem System nicht "
                                           "zur Verfügung."));
    return enc;
}

void appendUnmappable(QByteArray& out, char32_t codePoint, Unmappable mode) {
    if (mode == Unmappable::QuestionMark) {
        out.append('?');
        return;
    }
    char buf[16] = {'&', '#'};
    const auto res = std::to_chars(buf + 2, buf + sizeof buf - 1, static_cast<std::uint32_t>(codePoint));
    *res.ptr = ';';
    out.append(buf, res.ptr + 1 - buf);
}

// The converter's byte for one code point (one or two UTF-16 units); none when it has none.
std::optional<char> convert(QStringView unit) {
    QStringEncoder& enc = encoder();
    char buf[16];
    if (enc.requiredSpace(unit.size()) <= qsizetype(sizeof buf)) {
        const char* end = enc.appendToBuffer(buf, unit);
        if (end - buf == 1 && buf[0] != '\x1A')
            return buf[0];
    }
    return std::nullopt;
}

// The converter's answers for single UTF-16 units, kept once asked: a report names the same
// few characters beyond Latin-1 (typographic quotes, the euro sign) again and again, and the
// converter is stateless, so its answer for a character never changes. 0 is not asked yet,
// kByte | byte a byte, kNone no byte.
constexpr std::uint16_t kByte = 0x100;
constexpr std::uint16_t kNone = 0x200;

std::uint16_t& knownAnswer(char16_t c) {
    using Answers = std::unique_ptr<std::uint16_t[]>;
    // zeros: nothing asked
    static platform::PerThread<Answers> answers(+[] { return std::make_unique<std::uint16_t[]>(0x10000); });
    return answers.get()[c];
}

// One code point (one or two UTF-16 units) that is not written straight.
void appendConverted(QByteArray& out, QStringView unit, char32_t codePoint, Unmappable mode) {
    std::optional<char> byte;
    if (unit.size() == 1) {
        std::uint16_t& known = knownAnswer(unit[0].unicode());
        if (known == 0) {
            const std::optional<char> answer = convert(unit);
            known = answer ? std::uint16_t(kByte | static_cast<unsigned char>(*answer)) : kNone;
        }
        if (known & kByte)
            byte = static_cast<char>(known & 0xFF);
    } else {
        byte = convert(unit);
    }
    if (byte)
        out.append(*byte);
    else
        appendUnmappable(out, codePoint, mode);
}

// The code point that starts text, which is not its own byte; returns how many units it took.
qsizetype appendOther(QByteArray& out, QStringView text, Unmappable mode) {
    const char16_t c = text[0].unicode();
    if (QChar::isHighSurrogate(c) && text.size() > 1 && QChar::isLowSurrogate(text[1].unicode())) {
        appendConverted(out, text.first(2), QChar::surrogateToUcs4(c, text[1].unicode()), mode);
        return 2;
    }
    if (QChar::isSurrogate(c))
        appendUnmappable(out, 0xFFFD, mode);
    else
        appendConverted(out, text.first(1), c, mode);
    return 1;
}

} // namespace

void appendHtmlEscaped(QString& out, QStringView text) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (!needsEscape(c))
            continue;
        out.append(text.sliced(start, i - start));
        switch (c) {
        case u'&':
            out.append(QLatin1StringView("&amp;"));
            break;
        case u'<':
            out.append(QLatin1StringView("&lt;"));
            break;
        case u'>':
            out.append(QLatin1StringView("&gt;"));
            break;
        default:
            out.append(QLatin1StringView("&quot;"));
            break;
        }
        start = i + 1;
    }
    out.append(text.sliced(start));
}

QString visibleControls(QStringView text) {
    const auto control = [](char16_t c) {
        return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F);
    };
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return control(c.unicode()); }))
        return text.toString();
    QString visible;
    for (const QChar c : text) {
        if (!control(c.unicode()))
            visible += c;
        else if (c.unicode() < 0x80)
            visible += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            visible += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
    }
    return visible;
}

QString htmlEscape(QStringView text) {
    QString out;
    out.reserve(text.size());
    appendHtmlEscaped(out, text);
    return out;
}

void appendWindows1252(QByteArray& out, QStringView text, Unmappable mode) {
    // Runs of characters that are their own byte go into room made at once; between them, each
    // other character is converted on its own.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype start = out.size();
        out.resize(start + (n - i));
        const qsizetype run = copySameBytes(text.utf16() + i, n - i, out.data() + start);
        i += run;
        if (i == n)
            return;
        out.resize(start + run);
        i += appendOther(out, text.sliced(i), mode);
    }
}

QByteArray encodeWindows1252(QStringView text, Unmappable mode) {
    QByteArray out;
    appendWindows1252(out, text, mode);
    return out;
}

} // namespace korax::text
