/*
 * Allocates page memory, aligned to 2 MB from that size up, and frees it with its last shared
 * owner.
 */
#include "db/page_chunk.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace korax::db {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

} // namespace

std::shared_ptr<PageChunk> PageChunk::allocate(std::size_t bytes) {
    void* p = nullptr;
    if (bytes >= kHugePage) {
        // aligned_alloc wants a multiple of the alignment: 3 MB becomes 4 MB, though size() still
        // reports 3 MB.
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        p = std::aligned_alloc(kHugePage, rounded);
#if defined(__linux__)
        if (p)
            ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    } else {
        // malloc(0) may return null, which would throw below.
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p)
        throw std::bad_alloc();
    return std::shared_ptr<PageChunk>(new PageChunk(static_cast<std::uint8_t*>(p), bytes));
}

PageChunk::~PageChunk() {
    std::free(data_);
}

} // namespace korax::db
