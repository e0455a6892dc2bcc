#pragma once

#include "version/version.h"

#include <QString>

namespace korax::window {

// The program's own name: the title is also the caption of every message box.
inline QString applicationTitle() {
    return QStringLiteral("Korax2WEB");
}

// "Version 1.0.3": major, minor and revision in decimal.
inline QString versionText() {
    return QStringLiteral("Version %1.%2.%3")
        .arg(version::kVersionMajor)
        .arg(version::kVersionMinor)
        .arg(version::kVersionRevision);
}

} // namespace korax::window
