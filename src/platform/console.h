#pragma once

namespace korax::platform {

// Readies standard output and error for the program's text, which it writes as UTF-8 with LF
// line ends. On Windows the console is told to show UTF-8, and a stream redirected to a file
// gets the bytes as written (no CR added), the same bytes as on Linux.
void prepareConsole();

} // namespace korax::platform
