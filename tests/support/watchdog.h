#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace korax::test {

// Ends the process when one case of a long in-process sweep runs longer than the bound, naming
// the case on stderr: a hang shows as a failure instead of a test run that never ends.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds bound) : bound_(bound), thread_([this] { run(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void begin(std::string what) {
        std::lock_guard lock(m_);
        what_ = std::move(what);
        started_ = std::chrono::steady_clock::now();
        ++generation_;
        cv_.notify_all();
    }

private:
    void run() {
        std::unique_lock lock(m_);
        while (!stop_) {
            const auto gen = generation_;
            if (cv_.wait_until(lock, started_ + bound_, [&] { return stop_ || generation_ != gen; }))
                continue;
            if (!what_.empty()) {
                std::fprintf(stderr, "hang: case \"%s\" ran longer than %lld s\n", what_.c_str(),
                             static_cast<long long>(bound_.count()));
                std::fflush(stderr);
                std::abort();
            }
            started_ = std::chrono::steady_clock::now();
        }
    }

    std::chrono::seconds bound_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::uint64_t generation_ = 0;
    std::string what_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::thread thread_;
};

} // namespace korax::test
