#include "jet/text_codec.h"

#include <QStringDecoder>
#include <mutex>

namespace korax::jet {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned codes map to
// themselves, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

// A decoder keeps state from call to call, and one codec serves every thread that decodes the
// values of one file (an export decodes on all cores): one decode at a time.
struct TextCodec::Decoder {
    std::mutex lock;
    QStringDecoder decoder;
};

TextCodec::TextCodec(int jetVersion, std::uint16_t codePage) : version_(jetVersion), codePage_(codePage) {
    if (version_ == 3 && codePage_ != 1252 && codePage_ != 0) {
        auto d = std::make_unique<Decoder>();
        d->decoder = QStringDecoder(QByteArray("windows-" + QByteArray::number(codePage_)).constData());
        if (d->decoder.isValid())
            other_ = std::move(d);
    }
}

TextCodec::~TextCodec() = default;
TextCodec::TextCodec(TextCodec&&) noexcept = default;
TextCodec& TextCodec::operator=(TextCodec&&) noexcept = default;

QString decodeUcs2(ByteView bytes) {
    const qsizetype n = qsizetype(bytes.size() / 2);
    QString out(n, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const std::uint8_t* src = bytes.data();
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = char16_t(src[2 * i] | (src[2 * i + 1] << 8));
    return out;
}

QString decodeJet4Text(ByteView bytes) {
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    if (n < 2 || p[0] != 0xFF || p[1] != 0xFE)
        return decodeUcs2(bytes);
    // Compressed: one byte per character; a 00 byte switches to two bytes per character and back.
    QString out;
    out.reserve(qsizetype(n));
    bool compressed = true;
    std::size_t i = 2;
    while (i < n) {
        if (p[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            out.append(QChar(char16_t(p[i])));
            ++i;
        } else if (i + 1 < n) {
            out.append(QChar(char16_t(p[i] | (p[i + 1] << 8))));
            i += 2;
        } else {
            break;
        }
    }
    return out;
}

QString decodeWindows1252(ByteView bytes) {
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const std::uint8_t* src = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t c = src[i];
        dst[i] = (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : char16_t(c);
    }
    return out;
}

QString TextCodec::decodeSingleByte(ByteView bytes) const {
    if (other_) {
        const std::lock_guard hold(other_->lock);
        return other_->decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    }
    return decodeWindows1252(bytes);
}

QString TextCodec::decode(ByteView bytes) const {
    return version_ == 4 ? decodeJet4Text(bytes) : decodeSingleByte(bytes);
}

QString TextCodec::decodeName(ByteView bytes) const {
    return version_ == 4 ? decodeUcs2(bytes) : decodeSingleByte(bytes);
}

} // namespace korax::jet
