/*
 * Returns the live page's body as one constant text, wrapped by page() under the title "Live". No
 * race value goes in on this side: the table bodies, the run line and the best line are left
 * empty.
 */
#include "web/html_page.h"
#include "web/pages.h"

namespace korax::web {

// The board is filled by the script from /api/live, the same data the API gives, and kept up
// to date through /api/events; without the script it says so.
QByteArray livePage() {
    // The ids are the places to fill, so changing one here cuts off whatever looks it up by that
    // name. The start state is written into the markup: data-state is "loading", the stand shows a
    // dash and the notice of a broken connection carries "hidden". The chart has a fixed width and
    // height, so its place is kept before the picture arrives.
    const QString h = QStringLiteral(
        "<div id=\"live\" class=\"live\" data-state=\"loading\">\n"
        "<div class=\"live-head\"><h1 id=\"race-name\">Live</h1>"
        "<p class=\"status\"><span id=\"stand\">Stand: –</span> <span id=\"offline\" class=\"offline\" "
        "hidden>"
        "Verbindung unterbrochen</span></p></div>\n"
        "<p id=\"run\" class=\"run\"></p>\n"
        "<noscript><p>Die Live-Anzeige braucht JavaScript.</p></noscript>\n"
        "<div class=\"scroll\"><table class=\"board\"><thead><tr><th>Spur</th><th>Fahrer</th>"
        "<th class=\"num\" data-short=\"Rd.\"><span>Runden</span></th><th class=\"num "
        "hide-narrow\">Letzte</th>"
        "<th class=\"num\">Beste</th><th class=\"num\" "
        "data-short=\"Abst.\"><span>Abstand</span></th></tr></thead><tbody "
        "id=\"board\"></tbody></table></div>\n"
        "<p id=\"best\" class=\"best\"></p>\n"
        "<h2>Stand des Rennens</h2>\n"
        "<div class=\"scroll\"><table class=\"standings\"><thead><tr><th "
        "class=\"num\">Platz</th><th>Fahrer</th>"
        "<th class=\"num\">Runden</th><th class=\"num\">Zeit</th></tr></thead><tbody "
        "id=\"standings\"></tbody>"
        "</table></div>\n"
        "<h2>Rundenzeiten des Laufs</h2>\n"
        "<figure class=\"chart live-chart\"><img id=\"lap-chart\" alt=\"Rundenzeiten des laufenden Laufs\" "
        "src=\"/live/rundenzeiten.svg\" width=\"720\" height=\"400\"></figure>\n"
        "</div>\n");
    return page(u"Live", u"live-page", h);
}

} // namespace korax::web
