#include "web/html_page.h"
#include "web/pages.h"

namespace korax::web {

// The board is filled by the script from /api/live, the same data the API gives, and kept up
// to date through /api/events; without the script it says so. One screen: the run by position
// beside the standings, a line-up or the podium in the run's place where the race is not
// running, the clock and the run above; nothing scrolls on a TV.
QByteArray livePage(const ShareLink* qr) {
    QString h = QStringLiteral(
        "<div id=\"live\" class=\"live\" data-state=\"loading\" data-phase=\"\">\n"
        "<div class=\"live-head\"><div class=\"live-title\"><h1 id=\"race-name\">Live</h1>"
        "<p id=\"run\" class=\"run\"></p></div>\n"
        "<div class=\"clock\"><span id=\"clock\" class=\"clock-time\"></span>"
        "<span id=\"clock-left\" class=\"clock-left\"></span></div>\n"
        "<p class=\"status\"><span id=\"stand\">Stand: –</span> <span id=\"offline\" class=\"offline\" "
        "hidden>Verbindung unterbrochen</span> <label id=\"announce\" class=\"announce\" hidden><input "
        "type=\"checkbox\" id=\"announce-on\"> Ansagen</label> <span id=\"announce-blocked\" hidden>"
        "(zum Sprechen einmal auf die Seite tippen)</span></p></div>\n"
        "<noscript><p>Die Live-Anzeige braucht JavaScript.</p></noscript>\n"
        "<div class=\"live-grid\">\n"
        "<section class=\"live-main\">\n"
        "<p id=\"message\" class=\"message\" hidden></p>\n"
        "<table id=\"run-board\" class=\"board\"><thead><tr><th class=\"num\" data-short=\"P\">"
        "<span>Pos.</span></th><th>Spur</th><th>Fahrer</th>"
        "<th class=\"num\" data-short=\"Rd.\"><span>Runden</span></th><th class=\"num\">Letzte</th>"
        "<th class=\"num\">Beste</th><th class=\"num hide-narrow\">Abstand</th></tr></thead>"
        "<tbody id=\"board\"></tbody></table>\n"
        "<div id=\"lineup\" class=\"lineup\" hidden><h2 id=\"lineup-title\">Aufstellung</h2>"
        "<ol id=\"lineup-list\"></ol></div>\n"
        "<ol id=\"podium\" class=\"podium\" hidden></ol>\n"
        "<p id=\"best\" class=\"best\"></p>\n"
        "</section>\n"
        "<aside class=\"live-side\">\n"
        "<h2 id=\"standings-title\">Stand des Rennens</h2>\n"
        "<table class=\"standings\"><thead><tr><th class=\"num\">Platz</th><th>Fahrer</th>"
        "<th class=\"num\">Runden</th><th class=\"num\">Zeit</th></tr></thead><tbody "
        "id=\"standings\"></tbody></table>\n"
        "<figure class=\"chart live-chart\"><img id=\"lap-chart\" alt=\"Rundenzeiten des laufenden Laufs\" "
        "src=\"/live/rundenzeiten.svg\" width=\"720\" height=\"400\"></figure>\n"
        "</aside>\n"
        "</div>\n");
    if (qr && qr->qr.size > 0)
        h += QStringLiteral("<figure class=\"live-qr\">") + qrSvg(qr->qr) + QStringLiteral("<figcaption>") +
             esc(qr->url) + QStringLiteral("</figcaption></figure>\n");
    h += QStringLiteral("</div>\n<script src=\"/announce.js\" defer></script>\n");
    return page(u"Live", u"live-page", h);
}

} // namespace korax::web
