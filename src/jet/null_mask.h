#pragma once

#include <cstddef>
#include <cstdint>

namespace korax::jet {

// The null mask that ends every row: one bit per column number, the lowest bit of the first
// byte for column 0, set when the column holds a value. A yes/no column keeps its value there.

// The mask's bytes for a row of that many columns.
inline constexpr std::size_t nullMaskBytes(std::size_t columnCount) noexcept {
    return (columnCount + 7) / 8;
}

// The bit of a column number in a mask, which must hold it.
inline bool nullMaskBit(const std::uint8_t* mask, int number) noexcept {
    return (mask[std::size_t(number) / 8] >> (number % 8)) & 1;
}

inline void setNullMaskBit(std::uint8_t* mask, int number, bool set) noexcept {
    const auto bit = std::uint8_t(1u << (number % 8));
    std::uint8_t& byte = mask[std::size_t(number) / 8];
    byte = set ? std::uint8_t(byte | bit) : std::uint8_t(byte & ~bit);
}

} // namespace korax::jet
