#include "platform/stop_signals.h"

#include <csignal>
#include <pthread.h>

namespace korax::platform {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
void (*previousInt)(int) = nullptr;
void (*previousTerm)(int) = nullptr;

extern "C" void requestStop(int) {
    stopRequested = 1;
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

StopFlag::StopFlag() {
    stopRequested = 0;
    previousInt = std::signal(SIGINT, requestStop);
    previousTerm = std::signal(SIGTERM, requestStop);
}

StopFlag::~StopFlag() {
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
}

bool StopFlag::raised() const noexcept {
    return stopRequested != 0;
}

// Taken by sigwait, not by a handler: blocked before any thread starts, so that every thread
// inherits the mask.
StopWait::StopWait() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopWait::~StopWait() = default;

void StopWait::wait() {
    const sigset_t set = stopSignals();
    int signal = 0;
    sigwait(&set, &signal);
}

} // namespace korax::platform
