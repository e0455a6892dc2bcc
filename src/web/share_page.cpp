/*
 * Builds the page that lets a phone on the same network open the server: each link becomes a
 * figure with its address as a clickable caption and, where it has one, a QR code as inline SVG.
 * sharePage() assembles the HTML, has qrSvg() draw the codes and asks loopbackOnly() whether a
 * note must follow the list.
 */
#include "web/html_page.h"
#include "web/pages.h"

namespace korax::web {

// The code as one path of unit squares with a quiet zone of four modules around it.
QString qrSvg(const QrCode& qr) {
    constexpr int quiet = 4;
    // The quiet zone counts on both sides: a code of 21 modules gives a side of 29, with its first
    // module at 4,4.
    const int side = qr.size + 2 * quiet;
    QString path;
    for (int y = 0; y < qr.size; ++y)
        for (int x = 0; x < qr.size; ++x)
            if (qr.modules.at(y * qr.size + x))
                path += QStringLiteral("M%1 %2h1v1h-1z").arg(x + quiet).arg(y + quiet);
    return QStringLiteral(
               "<svg class=\"qr\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %1\" "
               "role=\"img\" aria-label=\"QR-Code\"><rect width=\"%1\" height=\"%1\" fill=\"#fff\"/>"
               "<path d=\"%2\" fill=\"#000\"/></svg>")
        .arg(side)
        .arg(path);
}

namespace {

// One address outside the loopback prefixes is enough for false. An empty list is false too, so no
// note appears without addresses.
bool loopbackOnly(const QVector<ShareLink>& links) {
    for (const ShareLink& l : links)
        if (!l.url.startsWith(QLatin1String("http://127.")) &&
            !l.url.startsWith(QLatin1String("http://[::1]")) &&
            !l.url.startsWith(QLatin1String("http://localhost")))
            return false;
    return !links.isEmpty();
}

} // namespace

QByteArray sharePage(const QVector<ShareLink>& links) {
    QString h =
        QStringLiteral("<h1>Teilen</h1>\n<p>Mit dem Telefon den Code scannen oder die Adresse eingeben "
                       "(im selben Netz):</p>\n<div class=\"share\">\n");
    for (const ShareLink& l : links) {
        h += QStringLiteral("<figure>");
        // A link whose code has size 0 is still listed, by its address alone.
        if (l.qr.size > 0)
            h += qrSvg(l.qr);
        h += QStringLiteral("<figcaption><a href=\"") + esc(l.url) + QStringLiteral("\">") + esc(l.url) +
             QStringLiteral("</a></figcaption></figure>\n");
    }
    h += QStringLiteral("</div>\n");
    if (loopbackOnly(links))
        h += QStringLiteral(
            "<p class=\"note\">Dieser Server ist nur auf diesem Rechner erreichbar: ein Telefon kann "
            "diese Adressen nicht öffnen. Für die Telefone und den Fernseher im Vereinsnetz den Server mit "
            "<code>--listen 0.0.0.0:8080</code> starten.</p>\n");
    return page(u"Teilen", u"share-page", h);
}

} // namespace korax::web
