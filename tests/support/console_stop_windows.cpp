// console_stop PID: Ctrl+C at the console of the process PID, as a user at that console gives
// it. Exit code 0 when the event was sent.

#include <cstdlib>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// The helper itself sits on the console that the event goes to, and must not end by it.
BOOL WINAPI ignore(DWORD) {
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const DWORD pid = DWORD(std::strtoul(argv[1], nullptr, 10));
    FreeConsole();
    if (!AttachConsole(pid))
        return 3;
    SetConsoleCtrlHandler(ignore, TRUE);
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        return 4;
    return 0;
}
