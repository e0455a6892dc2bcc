#pragma once

#include <bit>
#include <cstdint>

namespace korax::jet {

// The byte order of a Jet file: every number in it is little-endian, whatever the machine's.
// Loads for the reader, stores for the writer and the row patcher.

inline std::uint16_t loadU16(const std::uint8_t* p) noexcept {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadU24(const std::uint8_t* p) noexcept {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
}
inline std::uint32_t loadU32(const std::uint8_t* p) noexcept {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t loadU64(const std::uint8_t* p) noexcept {
    return std::uint64_t(loadU32(p)) | (std::uint64_t(loadU32(p + 4)) << 32);
}

inline void storeU16(std::uint8_t* p, std::uint16_t v) noexcept {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void storeU32(std::uint8_t* p, std::uint32_t v) noexcept {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
inline void storeU64(std::uint8_t* p, std::uint64_t v) noexcept {
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
inline void storeDouble(std::uint8_t* p, double v) noexcept {
    storeU64(p, std::bit_cast<std::uint64_t>(v));
}
inline void storeFloat(std::uint8_t* p, float v) noexcept {
    storeU32(p, std::bit_cast<std::uint32_t>(v));
}

} // namespace korax::jet
