#include "web/html_page.h"

#include "text/html_text.h"
#include "text/number_format.h"

#include <cmath>

namespace korax::web {

namespace {
constexpr QChar kComma = QLatin1Char(',');
constexpr text::NumberPattern kSeconds("0.000");
constexpr text::NumberPattern kLaps("0.00");
} // namespace

QString esc(QStringView text) {
    return text::htmlEscape(text::visibleControls(text));
}

QString plainText(const base::Value& v) {
    return esc(text::formatGeneral(v, kComma));
}

QString seconds(const base::Value& v) {
    if (v.isNull())
        return {};
    return esc(text::formatNumber(v, kSeconds, kComma));
}

QString laps(const base::Value& v) {
    if (v.isNumber() && std::isfinite(v.toDouble()) && v.toDouble() == std::trunc(v.toDouble()))
        return plainText(v);
    return v.isNull() ? QString() : esc(text::formatNumber(v, kLaps, kComma));
}

QByteArray page(QStringView title, QStringView mainClass, const QString& mainHtml, const Links& links) {
    const auto attr = [](const QString& url) { return QLatin1Char('"') + esc(url) + QLatin1Char('"'); };
    QString h;
    h.reserve(mainHtml.size() + 1024);
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<meta "
                        "name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
    h += esc(title);
    h += QStringLiteral(" – Korax2Web</title>\n<link rel=\"icon\" href=") + attr(links.file(u"icon.svg")) +
         QStringLiteral(" type=\"image/svg+xml\">\n<link rel=\"stylesheet\" href=") +
         attr(links.file(u"style.css")) + QStringLiteral(">\n<link rel=\"stylesheet\" href=") +
         attr(links.file(u"farben.css")) + QStringLiteral(">\n<script src=") + attr(links.file(u"app.js")) +
         QStringLiteral(" defer></script>\n</head>\n<body>\n<header><a class=\"logo\" href=") +
         attr(links.page(u"")) + QStringLiteral("><img src=") + attr(links.file(u"icon.svg")) +
         QStringLiteral(" alt=\"\" width=\"28\" height=\"28\">Korax2Web</a><nav><a href=") +
         attr(links.page(u"")) + QStringLiteral(">Rennarchiv</a><a href=") + attr(links.page(u"fahrer")) +
         QStringLiteral(">Fahrer</a><a href=") + attr(links.page(u"bahnen")) + QStringLiteral(">Bahnen</a>");
    if (links.live())
        h += QStringLiteral("<a href=") + attr(links.page(u"live")) + QStringLiteral(">Live</a>");
    h += QStringLiteral("</nav></header>\n<main class=\"");
    h += mainClass;
    h += QStringLiteral("\">\n");
    h += mainHtml;
    if (links.live())
        h += QStringLiteral("</main>\n<footer><a href=\"/teilen\">Teilen</a> · Korax2Web, nur "
                            "lesend</footer>\n</body>\n</html>\n");
    else
        h += QStringLiteral("</main>\n<footer>Korax2Web</footer>\n</body>\n</html>\n");
    return h.toUtf8();
}

QByteArray errorPage(QStringView title, QStringView message) {
    QString m = QStringLiteral("<h1>") + esc(title) + QStringLiteral("</h1>\n<p class=\"error\">") +
                esc(message) + QStringLiteral("</p>\n");
    return page(title, QStringLiteral("message"), m);
}

} // namespace korax::web
