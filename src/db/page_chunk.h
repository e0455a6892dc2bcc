#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korax::db {

// Memory for the pages of one read, shared by every snapshot that still uses one of them.
// Large chunks are aligned for huge pages where the system offers them: a snapshot of a lap
// table touches tens of megabytes of fresh memory, and faulting that in 4 KB pages costs more
// than reading the file.
class PageChunk {
public:
    static std::shared_ptr<PageChunk> allocate(std::size_t bytes);
    ~PageChunk();
    PageChunk(const PageChunk&) = delete;
    PageChunk& operator=(const PageChunk&) = delete;

    std::uint8_t* data() noexcept { return data_; }
    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    PageChunk(std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}
    std::uint8_t* data_;
    std::size_t size_;
};

} // namespace korax::db
