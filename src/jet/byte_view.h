#pragma once

#include "jet/byte_order.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korax::jet {

// Raised by the page and row layers when a structure does not fit its page or contradicts
// itself. It carries no names: the layer that knows the file, table or column turns it into a
// DbError with a German message.
struct FormatError {
    const char* what;
};

// A bounds-checked window on bytes it does not own. Every read outside the window throws
// FormatError, so a damaged length or offset can never reach memory beyond the page.
class ByteView {
public:
    ByteView() = default;
    ByteView(const std::uint8_t* data, std::size_t size) noexcept : p_(data), n_(size) {}
    explicit ByteView(const QByteArray& b) noexcept
        : p_(reinterpret_cast<const std::uint8_t*>(b.constData())), n_(static_cast<std::size_t>(b.size())) {}

    const std::uint8_t* data() const noexcept { return p_; }
    std::size_t size() const noexcept { return n_; }
    bool empty() const noexcept { return n_ == 0; }

    bool contains(std::size_t off, std::size_t len) const noexcept { return off <= n_ && len <= n_ - off; }
    void need(std::size_t off, std::size_t len) const {
        if (!contains(off, len))
            throw FormatError{"read outside its structure"};
    }

    std::uint8_t u8(std::size_t off) const {
        need(off, 1);
        return p_[off];
    }
    std::uint16_t u16(std::size_t off) const {
        need(off, 2);
        return loadU16(p_ + off);
    }
    std::uint32_t u24(std::size_t off) const {
        need(off, 3);
        return loadU24(p_ + off);
    }
    std::uint32_t u32(std::size_t off) const {
        need(off, 4);
        return loadU32(p_ + off);
    }
    std::uint64_t u64(std::size_t off) const {
        need(off, 8);
        return loadU64(p_ + off);
    }
    ByteView sub(std::size_t off, std::size_t len) const {
        need(off, len);
        return ByteView(p_ + off, len);
    }
    QByteArray toByteArray() const { return QByteArray(reinterpret_cast<const char*>(p_), qsizetype(n_)); }

private:
    const std::uint8_t* p_ = nullptr;
    std::size_t n_ = 0;
};

} // namespace korax::jet
