/*
 * Spells addresses for the server and for the static export. A Links object holds the way to the
 * root, to which page() and file() add the path; segment() makes a name fit for that path,
 * percent-encoded for the server and through fileSegment for files.
 */
#include "web/links.h"

#include "base/value_compare.h"

#include <QCryptographicHash>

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
    // The server's prefix is "/", with a depth of 0; a page two folders down in an export gets
    // "../../".
    if (!files)
        up_ = QStringLiteral("/");
    for (int i = 0; i < depth; ++i)
        up_ += QStringLiteral("../");
}

QString Links::page(QStringView path) const {
    if (!files_)
        return up_ + path.toString();
    // The archive's empty path needs a file name, hence "index.html".
    return up_ + (path.isEmpty() ? QStringLiteral("index") : path.toString()) + QStringLiteral(".html");
}

QString Links::file(QStringView path) const {
    return up_ + path.toString();
}

QString spreadsheetFile(const QString& csvFile) {
    if (!csvFile.endsWith(QLatin1String(".csv")))
        return csvFile;
    return csvFile.chopped(4) + QStringLiteral("-excel.csv");
}

QString Links::spreadsheet(const QString& csvHref) const {
    if (files_)
        return spreadsheetFile(csvHref);
    // An address with a query such as "?jahr=2023&bahn=" takes "&format=excel", one without takes
    // "?format=excel".
    return csvHref + (csvHref.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?")) +
           QStringLiteral("format=excel");
}

QString Links::segment(QStringView name) const {
    if (!files_)
        return percentEncoded(name);
    const auto key = base::equalityKey(base::Domain::Text, base::Value::text(name.toString()));
    return fileSegment(key ? std::get<QString>(*key) : QString());
}

bool hasPage(QStringView name) {
    if (name.isEmpty())
        return false;
    const auto key = base::equalityKey(base::Domain::Text, base::Value::text(name.toString()));
    return key && !std::get<QString>(*key).isEmpty();
}

QString percentEncoded(QStringView name) {
    QString out;
    for (const char c : name.toUtf8()) {
        if (unreserved(c)) {
            out += QLatin1Char(c);
        } else {
            out += QLatin1Char('%');
            // The cast to uchar keeps bytes above 0x7F positive before the shift: "ä" is C3 A4 in
            // UTF-8 and becomes "%C3%A4".
            out += QLatin1Char(kHexUpper[(uchar(c) >> 4) & 0xF]);
            out += QLatin1Char(kHexUpper[uchar(c) & 0xF]);
        }
    }
    return out;
}

QString fileSegment(QStringView key) {
    QString out;
    for (const char c : key.toUtf8()) {
        // "_" itself is escaped too, as "_5f", so two different keys cannot give the same text
        // before the cut.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
            out += QLatin1Char(c);
        } else {
            out += QLatin1Char('_');
            out += QLatin1Char(kHex[(uchar(c) >> 4) & 0xF]);
            out += QLatin1Char(kHex[uchar(c) & 0xF]);
        }
    }
    if (out.isEmpty())
        return QStringLiteral("_");
    if (out.size() <= kSegmentLimit)
        return out;
    // Cut where no "_xx" is split, and told apart from every other long name by a digest of the
    // whole: a name cut to the limit alone would share its file with every name of that beginning.
    qsizetype cut = kSegmentLimit;
    // With the limit of 120, an escape starting at 118 would end at 121, so the cut moves to 118;
    // one starting at 117 ends at 120 and stays whole. The result has at most 120 + 1 + 12 = 133
    // characters.
    if (const qsizetype escape = out.lastIndexOf(u'_', cut - 1); escape >= 0 && escape + 3 > cut)
        cut = escape; // "_" starts an escape only: hex digits are never one
    const QByteArray digest = QCryptographicHash::hash(out.toLatin1(), QCryptographicHash::Sha256).toHex();
    return out.first(cut) + u'-' + QLatin1String(digest.first(12));
}

} // namespace korax::web
