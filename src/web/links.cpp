#include "web/links.h"

#include "base/value_compare.h"

namespace korax::web {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

Links::Links(bool files, int depth) : files_(files) {
    if (!files)
        up_ = QStringLiteral("/");
    for (int i = 0; i < depth; ++i)
        up_ += QStringLiteral("../");
}

QString Links::page(QStringView path) const {
    if (!files_)
        return up_ + path.toString();
    return up_ + (path.isEmpty() ? QStringLiteral("index") : path.toString()) + QStringLiteral(".html");
}

QString Links::file(QStringView path) const {
    return up_ + path.toString();
}

QString Links::segment(QStringView name) const {
    if (!files_)
        return percentEncoded(name);
    const auto key = base::equalityKey(base::Domain::Text, base::Value::text(name.toString()));
    return fileSegment(key ? std::get<QString>(*key) : QString());
}

QString percentEncoded(QStringView name) {
    QString out;
    for (const char c : name.toUtf8()) {
        if (unreserved(c)) {
            out += QLatin1Char(c);
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHexUpper[(uchar(c) >> 4) & 0xF]);
            out += QLatin1Char(kHexUpper[uchar(c) & 0xF]);
        }
    }
    return out;
}

QString fileSegment(QStringView key) {
    QString out;
    for (const char c : key.toUtf8()) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
            out += QLatin1Char(c);
        } else {
            out += QLatin1Char('_');
            out += QLatin1Char(kHex[(uchar(c) >> 4) & 0xF]);
            out += QLatin1Char(kHex[uchar(c) & 0xF]);
        }
    }
    return out.isEmpty() ? QStringLiteral("_") : out;
}

} // namespace korax::web
