#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>

namespace korax::web {

// The files the pages use, compiled into the program: style sheet, scripts and icon.
struct Asset {
    QByteArray bytes;
    QByteArray contentType;
};

// The asset at that path ("/style.css", "/format.js", "/app.js", "/announce.js", "/icon.svg");
// none for any other path.
std::optional<Asset> asset(QStringView path);

} // namespace korax::web
