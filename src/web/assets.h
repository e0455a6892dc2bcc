#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>

namespace korax::web {

// The files every page uses, compiled into the program: style sheet, script and icon.
struct Asset {
    QByteArray bytes;
    QByteArray contentType;
};

// The asset at that path ("/style.css", "/app.js", "/icon.svg"); none for any other path.
std::optional<Asset> asset(QStringView path);

} // namespace korax::web
