#pragma once

#include "jet/byte_view.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace korax::jet {

// Text as the two file versions store it: Jet 4 UCS-2LE, possibly in the compressed form that
// starts FF FE; Jet 3 one byte per character in the database's code page.
class TextCodec {
public:
    TextCodec(int jetVersion, std::uint16_t codePage);
    ~TextCodec();
    TextCodec(TextCodec&&) noexcept;
    TextCodec& operator=(TextCodec&&) noexcept;

    QString decode(ByteView bytes) const;
    // Names in a table definition: UCS-2 on Jet 4 (never compressed), code page on Jet 3.
    QString decodeName(ByteView bytes) const;

private:
    QString decodeSingleByte(ByteView bytes) const;
    int version_;
    std::uint16_t codePage_;
    struct Decoder;
    std::unique_ptr<Decoder> other_; // for code pages other than 1252
};

QString decodeUcs2(ByteView bytes);
QString decodeJet4Text(ByteView bytes);
QString decodeWindows1252(ByteView bytes);

} // namespace korax::jet
