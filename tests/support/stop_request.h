#pragma once

#include <QtGlobal>

class QProcess;

namespace korax::test {

// A program of ours asked to stop as a user asks it: SIGINT (Ctrl+C) or SIGTERM on POSIX; on
// Windows, where a test cannot send signals, Ctrl+C at the program's console for either (wine
// refuses Ctrl+Break to a whole console, and the program takes every console event alike).

// Before the start: on Windows the program gets a console of its own, so that the request
// reaches it alone.
void allowStopRequests(QProcess& process);

// SIGINT or SIGTERM (on Windows Ctrl+C); false when it was not sent.
bool requestStop(qint64 pid, int signal);

} // namespace korax::test
