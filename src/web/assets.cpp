/*
 * Looks up the files that pages load in a fixed table and reads their bytes from the program's Qt
 * resources under ":/web/".
 */
#include "web/assets.h"

#include <QFile>

namespace korax::web {

namespace {

// A resource that cannot be opened gives empty bytes; asset() still returns an Asset for it, with
// its content type.
QByteArray resource(const char* name) {
    QFile f(QStringLiteral(":/web/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

std::optional<Asset> asset(QStringView path) {
    struct Entry {
        QStringView path;
        const char* file;
        const char* type;
    };
    static const Entry entries[] = {
        {u"/style.css", "style.css", "text/css; charset=utf-8"},
        {u"/format.js", "format.js", "text/javascript; charset=utf-8"},
        {u"/app.js", "app.js", "text/javascript; charset=utf-8"},
        {u"/announce.js", "announce.js", "text/javascript; charset=utf-8"},
        {u"/icon.svg", "icon.svg", "image/svg+xml"},
    };
    for (const Entry& e : entries)
        if (path == e.path)
            return Asset{resource(e.file), e.type};
    return std::nullopt;
}

} // namespace korax::web
