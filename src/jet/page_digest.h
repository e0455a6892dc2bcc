#pragma once

#include <cstddef>
#include <cstdint>

namespace korax::jet {

// A page's bytes reduced to 128 bits, kept in place of the page by a reader that only needs
// to tell whether the page changed: two different pages with the same digest are out of
// practical reach.
struct PageDigest {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    friend bool operator==(const PageDigest&, const PageDigest&) = default;
};

PageDigest digestOf(const std::uint8_t* bytes, std::size_t size) noexcept;

} // namespace korax::jet
