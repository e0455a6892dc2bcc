/*
 * Does nothing, as POSIX streams pass the bytes on unchanged.
 */
#include "platform/console.h"

namespace korax::platform {

void prepareConsole() {}

} // namespace korax::platform
