#pragma once

namespace korax::platform {

// Ctrl+C, a request to terminate (SIGTERM) and, on Windows, the closing of the console window,
// taken as a request to stop while an object of one of these classes lives. On Windows the
// closing of the window waits (a few seconds at most, as the system allows) until that object
// is gone, so that the program ends as after Ctrl+C.

// Polled: the work looks at raised() between two of its steps.
class StopFlag {
public:
    StopFlag();
    ~StopFlag();
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;

    bool raised() const noexcept;
};

// Waited for: made before any thread starts (on POSIX the signals are then blocked in every
// thread and taken by wait() alone), then wait() returns at the request.
class StopWait {
public:
    StopWait();
    ~StopWait();
    StopWait(const StopWait&) = delete;
    StopWait& operator=(const StopWait&) = delete;

    void wait();
};

} // namespace korax::platform
