#include "web/html_page.h"
#include "web/pages.h"

#include "export/lap_rows.h"
#include "text/number_format.h"

#include <algorithm>

namespace korax::web {

namespace {

QString cell(const QString& s, bool number = false) {
    return (number ? QStringLiteral("<td class=\"num\">") : QStringLiteral("<td>")) + s + QStringLiteral("</td>");
}

QString headerBlock(const RaceData& d) {
    const auto item = [](QStringView label, const QString& value) {
        return QStringLiteral("<dt>") + label.toString() + QStringLiteral("</dt><dd>") + esc(value) +
               QStringLiteral("</dd>");
    };
    return QStringLiteral("<dl class=\"race-head\">") + item(QStringLiteral("Strecke"), d.header.strecke) + item(QStringLiteral("Typ"), d.header.typ) +
           item(QStringLiteral("Zeit"), d.header.zeit) + item(QStringLiteral("Modus"), d.header.modus) + item(QStringLiteral("Start"), d.header.rStart) +
           QStringLiteral("</dl>\n");
}

QString links(qint32 id) {
    const QString base = QStringLiteral("/rennen/") + QString::number(id);
    return QStringLiteral("<p class=\"links\"><a href=\"") + base +
           QStringLiteral("/bericht.htm\">Bericht</a> <a href=\"") + base +
           QStringLiteral("/Korax2Web.srt\">Rundendatei (.srt)</a> <a href=\"") + base +
           QStringLiteral("/runden.csv\">Runden als CSV</a></p>\n");
}

QString wertung(const QVector<browser::ResultRow>& rows) {
    QString h = QStringLiteral("<h2>Wertung</h2>\n");
    if (rows.isEmpty())
        return h + QStringLiteral("<p>Keine Ergebnisse.</p>\n");
    h += QStringLiteral("<div class=\"scroll\"><table><thead><tr><th>Platz</th><th>Fahrer</th><th>Auto</th><th>Runden</th><th>Zeit</th><th>Rückstand</th><th>auf Nächsten</th></tr></thead><tbody>\n");
    for (const browser::ResultRow& r : rows)
        h += QStringLiteral("<tr>") + cell(plainText(r.endplazierung), true) + cell(plainText(r.fahrer)) + cell(plainText(r.autoName)) +
             cell(laps(r.endrunden), true) + cell(seconds(r.endzeit), true) + cell(laps(r.rueckRndErster), true) +
             cell(laps(r.rueckRndNaechster), true) + QStringLiteral("</tr>\n");
    return h + QStringLiteral("</tbody></table></div>\n");
}

QString qualifikation(QVector<browser::ResultRow> rows) {
    QString h = QStringLiteral("<h2>Qualifikation</h2>\n");
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const browser::ResultRow& r) { return r.qualiplazierung.isNull() && r.qualizeit.isNull(); }),
               rows.end());
    if (rows.isEmpty())
        return h + QStringLiteral("<p>Keine Qualifikation.</p>\n");
    // By qualifying place, rows without one last.
    std::stable_sort(rows.begin(), rows.end(), [](const browser::ResultRow& a, const browser::ResultRow& b) {
        const bool an = a.qualiplazierung.isNull(), bn = b.qualiplazierung.isNull();
        if (an != bn)
            return bn;
        return exporter::keyNumber(a.qualiplazierung) < exporter::keyNumber(b.qualiplazierung);
    });
    h += QStringLiteral("<div class=\"scroll\"><table><thead><tr><th>Platz</th><th>Fahrer</th><th>Auto</th><th>Zeit</th><th>Runden</th></tr></thead><tbody>\n");
    for (const browser::ResultRow& r : rows)
        h += QStringLiteral("<tr>") + cell(plainText(r.qualiplazierung), true) + cell(plainText(r.fahrer)) +
             cell(plainText(r.autoName)) + cell(seconds(r.qualizeit), true) + cell(laps(r.qualirunden), true) +
             QStringLiteral("</tr>\n");
    return h + QStringLiteral("</tbody></table></div>\n");
}

QString fastest(const QVector<browser::LaneFastLaps>& lanes) {
    QString h = QStringLiteral("<h2>Schnellste Runden je Spur</h2>\n<div class=\"lanes\">\n");
    for (const browser::LaneFastLaps& lane : lanes) {
        const QString n = QString::number(lane.lane);
        h += QStringLiteral("<section class=\"lane\"><h3 class=\"spur") + n + QStringLiteral("\">Spur ") + n + QStringLiteral("</h3>");
        if (lane.laps.isEmpty()) {
            h += QStringLiteral("<p>Keine Runden.</p></section>\n");
            continue;
        }
        h += QStringLiteral("<table><thead><tr><th>DG</th><th>Lauf</th><th>Runde</th><th>Zeit</th><th>Fahrer</th></tr></thead><tbody>");
        for (const browser::FastLap& l : lane.laps)
            h += QStringLiteral("<tr>") + cell(plainText(l.durchgang), true) + cell(plainText(l.laufNr), true) +
                 cell(plainText(l.runde), true) + cell(seconds(l.rundenZeit), true) + cell(esc(l.fahrer)) + QStringLiteral("</tr>");
        h += QStringLiteral("</tbody></table></section>\n");
    }
    return h + QStringLiteral("</div>\n");
}

QString stintTable(const QVector<report::StintRow>& rows) {
    QString h = QStringLiteral("<h2>Stintübersicht</h2>\n");
    if (rows.isEmpty())
        return h + QStringLiteral("<p>Keine Stints.</p>\n");
    h += QStringLiteral("<div class=\"scroll\"><table><thead><tr><th>DG</th><th>Lauf</th><th>Spur</th><th>Fahrer</th><th>Auto</th><th>Runden</th><th>Zeit</th><th>Anomalie</th><th>Schnellste</th><th>Zeit</th></tr></thead><tbody>\n");
    for (const report::StintRow& s : rows)
        h += QStringLiteral("<tr>") + cell(plainText(s.key.durchgang), true) + cell(plainText(s.key.laufNr), true) +
             cell(plainText(s.key.spurNr), true) + cell(plainText(s.fahrer)) + cell(plainText(s.autoName)) +
             cell(laps(s.laufergrnd), true) + cell(seconds(s.laufergzeit), true) +
             cell(QString::number(s.anomalien), true) + cell(plainText(s.bzinrnd), true) +
             cell(seconds(s.bestzeit), true) + QStringLiteral("</tr>\n");
    return h + QStringLiteral("</tbody></table></div>\n");
}

} // namespace

QByteArray racePage(const RaceData& d) {
    const QString name = d.race.name.isNull() ? QStringLiteral("Rennen %1").arg(d.race.id) : plainText(d.race.name);
    QString h = QStringLiteral("<h1>") + name + QStringLiteral("</h1>\n");
    h += headerBlock(d);
    h += links(d.race.id);
    h += wertung(d.results);
    h += qualifikation(d.results);
    h += fastest(d.fastestLaps);
    h += stintTable(d.stints);
    // The title is escaped again by the frame: give it the plain text.
    return page(d.race.name.isNull() ? QStringLiteral("Rennen %1").arg(d.race.id)
                                     : report::formatGeneral(d.race.name, QLatin1Char(',')),
                QStringLiteral("race"), h);
}

} // namespace korax::web
