#include "jet/page_chunk.h"

#include <cstdlib>
#include <new>

// Mapped chunks would have no red zones, so sanitizer builds keep every chunk on the heap
// where AddressSanitizer sees a read past a page.
#if defined(__SANITIZE_ADDRESS__)
#define KORAX_MAP_CHUNKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORAX_MAP_CHUNKS 0
#endif
#endif
#if !defined(KORAX_MAP_CHUNKS) && defined(__linux__)
#define KORAX_MAP_CHUNKS 1
#endif
#if !defined(KORAX_MAP_CHUNKS)
#define KORAX_MAP_CHUNKS 0
#endif

#if KORAX_MAP_CHUNKS
#include <sys/mman.h>
#endif

namespace korax::jet {
namespace {

#if KORAX_MAP_CHUNKS
// Below this, malloc's own pools are cheaper than a mapping of its own.
constexpr std::size_t kMapAtLeast = std::size_t(64) << 10;
#endif

} // namespace

std::shared_ptr<PageChunk> PageChunk::allocate(std::size_t bytes) {
#if KORAX_MAP_CHUNKS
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
#if KORAX_MAP_CHUNKS
    if (mapped_) {
        ::munmap(data_, size_);
        return;
    }
#endif
    std::free(data_);
}

} // namespace korax::jet
