#pragma once

#include "version/version.h"

#include <QString>

namespace korax::app {

// The program's own name: the title is also the caption of every message box.
inline QString applicationTitle() {
    return QStringLiteral("Korax2WEB");
}

// "Version 1.0.3": major, minor and revision in decimal.
inline QString versionText() {
    return QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

} // namespace korax::app
