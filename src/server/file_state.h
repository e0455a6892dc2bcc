#pragma once

#include <QString>
#include <cstdint>

namespace korax::server {

// What a stat of the database file says, to notice a change without reading it.
struct FileState {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    static FileState of(const QString& path);
    friend bool operator==(const FileState&, const FileState&) = default;
};

} // namespace korax::server
