/*
 * Delivers the stop request with kill(); success means sent, not already stopped.
 */
#include "support/stop_request.h"

#include <csignal>
#include <sys/types.h>

namespace korax::test {

void allowStopRequests(QProcess&) {}

bool requestStop(qint64 pid, int signal) {
    return ::kill(pid_t(pid), signal) == 0;
}

} // namespace korax::test
