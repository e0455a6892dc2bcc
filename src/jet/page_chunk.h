#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korax::jet {

// Memory for the pages of one read, shared by every snapshot that still uses one of them:
// pages go straight from the file into it, without a copy.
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
    PageChunk(std::uint8_t* data, std::size_t size, bool mapped) noexcept
        : data_(data), size_(size), mapped_(mapped) {}
    std::uint8_t* data_;
    std::size_t size_;
    bool mapped_;
};

} // namespace korax::jet
