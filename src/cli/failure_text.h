#pragma once

#include <QString>
#include <exception>

namespace korax::cli {

// The German message for a failure that no command turned into one of its own: the database
// layer's message as it is, a lack of memory or of the system's resources, and for anything
// else an internal error. The library's own texts are English and name its functions, which
// say nothing to a club's race director.
QString failureText(const std::exception& e);
QString unknownFailureText();

} // namespace korax::cli
