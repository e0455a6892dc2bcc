#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>

namespace korax::db {

// How many threads share a piece of work of `amount` units, one per `perWorker` of them, at
// most four and no more than the machine has cores. The core count is asked once: the
// system reads it from files each time, which costs more than a small query.
inline std::size_t workersFor(std::size_t amount, std::size_t perWorker) {
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(amount / perWorker, 1, std::min<std::size_t>(cores, 4));
}

} // namespace korax::db
