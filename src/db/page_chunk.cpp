#include "db/page_chunk.h"

#include <cstdlib>
#include <new>

namespace korax::db {

std::shared_ptr<PageChunk> PageChunk::allocate(std::size_t bytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        throw std::bad_alloc();
    return std::shared_ptr<PageChunk>(new PageChunk(static_cast<std::uint8_t*>(p), bytes));
}

PageChunk::~PageChunk() {
    std::free(data_);
}

} // namespace korax::db
