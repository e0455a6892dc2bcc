#include "support/stop_request.h"

#include <QProcess>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace korax::test {

void allowStopRequests(QProcess& process) {
    // A console without a window: the test's own console (if any) stays out of reach of the
    // event sent to the program's.
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
}

bool requestStop(qint64 pid, int) {
    // The event goes to every program on a console, the sender's too: a helper attaches to the
    // program's console and sends it there (console_stop_windows.cpp).
    return QProcess::execute(QStringLiteral(KORAX_CONSOLE_STOP_PATH), {QString::number(pid)}) == 0;
}

} // namespace korax::test
