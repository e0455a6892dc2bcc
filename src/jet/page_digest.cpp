/*
 * Hashes a page with 128-bit XXH3 and returns both halves as PageDigest.
 */
#include "jet/page_digest.h"

#include <xxhash.h>

namespace korax::jet {

PageDigest digestOf(const std::uint8_t* bytes, std::size_t size) noexcept {
    const XXH128_hash_t h = XXH3_128bits(bytes, size);
    return {h.low64, h.high64};
}

} // namespace korax::jet
