/*
 * Escapes text for HTML and wraps a page's main part into a whole document. Text passes through
 * esc or plainText on its way in, while page() takes mainHtml as finished markup; errorPage builds
 * such a part and sends it through page() with the server's links.
 */
#include "web/html_page.h"

#include "text/html_text.h"
#include "text/page_format.h"

namespace korax::web {

QString esc(QStringView text) {
    // Control characters are made visible first, so that whatever stands for them is escaped as
    // well.
    return text::htmlEscape(text::visibleControls(text));
}

QString plainText(const base::Value& v) {
    return esc(text::pageValue(v));
}

// The title is escaped here; mainClass and mainHtml go in as they are.
QByteArray page(QStringView title, QStringView mainClass, const QString& mainHtml, const Links& links) {
    // Adds the quotes itself, so the literals before it end in a bare "href=" or "src=".
    const auto attr = [](const QString& url) { return QLatin1Char('"') + esc(url) + QLatin1Char('"'); };
    QString h;
    // Room for the frame in advance; a longer one still fits, as the string grows.
    h.reserve(mainHtml.size() + 1024);
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<meta "
                        "name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
    h += esc(title);
    h += QStringLiteral(" – Korax2Web</title>\n<link rel=\"icon\" href=") + attr(links.file(u"icon.svg")) +
         QStringLiteral(" type=\"image/svg+xml\">\n<link rel=\"stylesheet\" href=") +
         attr(links.file(u"style.css")) + QStringLiteral(">\n<link rel=\"stylesheet\" href=") +
         attr(links.file(u"farben.css")) + QStringLiteral(">\n<script src=") +
         attr(links.file(u"format.js")) + QStringLiteral(" defer></script>\n<script src=") +
         attr(links.file(u"app.js")) +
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

QByteArray errorPage(QStringView title, QStringView message, int reloadSeconds) {
    QString m = QStringLiteral("<h1>") + esc(title) + QStringLiteral("</h1>\n<p class=\"error\">") +
                esc(message) + QStringLiteral("</p>\n");
    QByteArray html = page(title, QStringLiteral("message"), m);
    if (reloadSeconds > 0) {
        // Must match the text in page() to the letter, line break included: the reload tag goes
        // right after it. Without a match indexOf gives -1, and the tag would land inside other
        // markup.
        const QByteArray charset = "<meta charset=\"utf-8\">\n";
        html.insert(html.indexOf(charset) + charset.size(),
                    "<meta http-equiv=\"refresh\" content=\"" + QByteArray::number(reloadSeconds) + "\">\n");
    }
    return html;
}

} // namespace korax::web
