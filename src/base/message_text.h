#pragma once

#include <QString>
#include <QStringView>

namespace korax::base {

// A text the user typed or a file holds, as an error message quotes it: control characters
// (an escape sequence would act on the terminal that prints the message) become "?", and of a
// text longer than 120 characters only its first 60 and last 40 are shown, joined by "…": the
// start of a folder and the file's name, never ten thousand characters of a slip.
QString forMessage(QStringView text);

} // namespace korax::base
