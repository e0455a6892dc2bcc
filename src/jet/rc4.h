#pragma once

#include <cstddef>
#include <cstdint>

namespace korax::jet {

// RC4 as Jet uses it for the header block of page 0 and for the pages of an encoded
// database. Applying it twice with the same key restores the input.
void rc4Apply(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data,
              std::size_t length) noexcept;

} // namespace korax::jet
