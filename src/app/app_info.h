#pragma once

#include "korax_version.h"

#include <QString>

namespace korax::app {

// The program's own name and version: the title is also the caption of every message box.
inline constexpr int kVersionMajor = KORAX_VERSION_MAJOR;
inline constexpr int kVersionMinor = KORAX_VERSION_MINOR;
inline constexpr int kVersionRevision = KORAX_VERSION_PATCH;

inline QString applicationTitle() {
    return QStringLiteral("Korax2WEB");
}

// "1.0.3": major, minor, revision in decimal.
inline QString versionNumber() {
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

// "Version 1.0.3"
inline QString versionText() {
    return QStringLiteral("Version ") + versionNumber();
}

// What --version prints: the program's name and its version, "korax2web-cli 1.0.3".
inline QString versionLine(const QString& program) {
    return program + QLatin1Char(' ') + versionNumber();
}

} // namespace korax::app
