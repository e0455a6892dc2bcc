#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace korax::base {

// The machine's cores, asked once: the system reads them from files each time, which costs
// more than a small query.
inline std::size_t coreCount() {
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return cores;
}

// How many threads share a piece of work of `amount` units, one per `perWorker` of them, at
// most `most` (reads of the file gain little beyond four) and no more than the machine has
// cores.
inline std::size_t workersFor(std::size_t amount, std::size_t perWorker, std::size_t most = 4) {
    return std::clamp<std::size_t>(amount / perWorker, 1,
                                   std::min(coreCount(), std::max<std::size_t>(most, 1)));
}

// Runs work(0) to work(workers - 1), the first on the calling thread and each other one on a
// thread of its own, and returns once all have ended. The first failure wins: it is rethrown
// after the others have ended, and stopOthers() runs when it happens (under a lock), so that
// work that takes its units from a shared counter can stop handing them out.
template <class Work, class StopOthers>
void runWorkers(std::size_t workers, const Work& work, const StopOthers& stopOthers) {
    std::mutex failed;
    std::exception_ptr failure;
    const auto guarded = [&](std::size_t w) {
        try {
            work(w);
        } catch (...) {
            const std::lock_guard lock(failed);
            if (!failure)
                failure = std::current_exception();
            stopOthers();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t w = 1; w < workers; ++w)
        helpers.emplace_back(guarded, w);
    guarded(0);
    for (std::thread& h : helpers)
        h.join();
    if (failure)
        std::rethrow_exception(failure);
}

template <class Work> void runWorkers(std::size_t workers, const Work& work) {
    runWorkers(workers, work, [] {});
}

} // namespace korax::base
