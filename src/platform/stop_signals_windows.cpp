#include "platform/stop_signals.h"

#include <atomic>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace korax::platform {
namespace {

std::atomic<bool> stopRequested{false};
// Manual-reset events, made once: the request, and the end of the object that took it.
HANDLE requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);

BOOL WINAPI onConsoleEvent(DWORD type) {
    stopRequested = true;
    SetEvent(requested);
    // For these the system ends the process as soon as the handler returns: let the program
    // stop cleanly first, within the five seconds that the system grants.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(finished, 4500);
    return TRUE;
}

void startTaking() {
    stopRequested = false;
    ResetEvent(requested);
    ResetEvent(finished);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void stopTaking() {
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    SetEvent(finished);
}

} // namespace

StopFlag::StopFlag() {
    startTaking();
}

StopFlag::~StopFlag() {
    stopTaking();
}

bool StopFlag::raised() const noexcept {
    return stopRequested;
}

StopWait::StopWait() {
    startTaking();
}

StopWait::~StopWait() {
    stopTaking();
}

void StopWait::wait() {
    WaitForSingleObject(requested, INFINITE);
}

} // namespace korax::platform
