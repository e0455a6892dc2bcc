#pragma once

#include <QString>

namespace korax::app {

// The program's own name and version: the title is also the caption of every message box.
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 3;

inline QString applicationTitle() {
    return QStringLiteral("Korax2WEB");
}

// "Version 1.0.3"
inline QString versionText() {
    return QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

} // namespace korax::app
