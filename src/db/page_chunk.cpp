#include "db/page_chunk.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace korax::db {
namespace {

#if defined(__linux__)
// Below this, malloc's own pools are cheaper than a mapping of its own.
constexpr std::size_t kMapAtLeast = std::size_t(64) << 10;
#endif

} // namespace

std::shared_ptr<PageChunk> PageChunk::allocate(std::size_t bytes) {
#if defined(__linux__)
    if (bytes >= kMapAtLeast) {
        // Populated at once: a snapshot of a lap table fills tens of megabytes of fresh memory,
        // and taking a fault for every 4 KB of it costs more than reading the file.
        void* p =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return std::shared_ptr<PageChunk>(new PageChunk(static_cast<std::uint8_t*>(p), bytes, true));
    }
#endif
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        throw std::bad_alloc();
    return std::shared_ptr<PageChunk>(new PageChunk(static_cast<std::uint8_t*>(p), bytes, false));
}

PageChunk::~PageChunk() {
#if defined(__linux__)
    if (mapped_) {
        ::munmap(data_, size_);
        return;
    }
#endif
    std::free(data_);
}

} // namespace korax::db
