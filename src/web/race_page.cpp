/*
 * Turns one race's data into its HTML page and into the tables offered as CSV. Each table function
 * reads a RaceData it never changes and returns a Table, so the functions share no state and can
 * be called in any order. racePage strings the parts together from top to bottom, and section
 * passes a table to tableHtml along with the addresses of its two CSV forms. The fastest laps take
 * two shapes: one small table per lane on the page, one flat table with a lane column for the CSV,
 * both built from the same columns and cells.
 */
#include "race/lap_rows.h"
#include "text/number_format.h"
#include "text/page_format.h"
#include "web/html_page.h"
#include "web/pages.h"
#include "web/table.h"

#include <algorithm>

namespace korax::web {

namespace {

// The values that are there, each in the pages' form, with a blank between them.
QString joined(std::initializer_list<QString> parts) {
    // Dropping the empty parts first keeps stray blanks out: no date and "19:30" give "19:30", not
    // " 19:30". If all parts are empty, so is the result.
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept.push_back(p);
    return kept.join(u' ');
}

// All five entries are written even when a value is empty, so the list has the same shape for
// every race.
QString headerBlock(const RaceData& d) {
    const auto item = [](QStringView label, const QString& value) {
        // The value is escaped here, so callers pass it raw. The label goes in as it stands and
        // has to be a literal free of markup.
        return QStringLiteral("<dt>") + label.toString() + QStringLiteral("</dt><dd>") + esc(value) +
               QStringLiteral("</dd>");
    };
    return QStringLiteral("<dl class=\"race-head\">") + item(QStringLiteral("Strecke"), d.header.strecke) +
           item(QStringLiteral("Typ"), d.header.typ) +
           item(QStringLiteral("Zeit"),
                joined({text::pageValue(d.race.vorgabeDauer), text::pageValue(d.race.vorgabe)})) +
           item(QStringLiteral("Modus"), d.header.modus) +
           item(QStringLiteral("Start"),
                joined({text::pageDateValue(d.race.datum), text::pageTimeOfDayValue(d.race.uhrzeit)})) +
           QStringLiteral("</dl>\n");
}

QString downloads(qint32 id, const Links& links) {
    // No leading slash: race 12 gives "rennen/12", and links turns it into an address that suits
    // the server or the static site.
    const QString base = QStringLiteral("rennen/") + QString::number(id);
    // The order of the calls matters: links.file makes the address, links.spreadsheet derives the
    // Excel form from that result, and esc comes last because the finished address stands in an
    // attribute.
    return QStringLiteral("<p class=\"links\"><a href=\"") +
           esc(links.file(base + QStringLiteral("/bericht.htm"))) +
           QStringLiteral("\">Bericht</a> <a href=\"") +
           esc(links.file(base + QStringLiteral("/Korax2Web.srt"))) +
           QStringLiteral("\">Rundendatei (.srt)</a> <a href=\"") +
           esc(links.file(base + QStringLiteral("/runden.csv"))) +
           QStringLiteral("\">Runden als CSV</a> <a href=\"") +
           esc(links.spreadsheet(links.file(base + QStringLiteral("/runden.csv")))) +
           QStringLiteral("\">Runden für Excel</a></p>\n");
}

// The title is not escaped, so it must be a literal. `csv` is the bare file name: race 12 and
// "wertung.csv" give "rennen/12/wertung.csv", which has to be an address the catalogue knows.
QString section(const QString& title, const Table& table, qint32 id, const QString& csv, const Links& links) {
    return QStringLiteral("<h2>") + title + QStringLiteral("</h2>\n") +
           tableHtml(table, links.file(QStringLiteral("rennen/%1/").arg(id) + csv),
                     links.spreadsheet(links.file(QStringLiteral("rennen/%1/").arg(id) + csv)));
}

// A fast lap's cells, the same on the page and in the CSV.
QVector<Cell> fastLapCells(const browser::FastLap& l) {
    // The order must match fastLapColumns, cell for column. A change to one needs the same change
    // in the other.
    return {Cell::value(l.durchgang), Cell::value(l.laufNr), Cell::value(l.runde),
            Cell::lapTime(l.rundenZeit), Cell::text(l.fahrer)};
}

QVector<Column> fastLapColumns() {
    // Each column pairs a German heading with an English key.
    return {{QStringLiteral("DG"), QStringLiteral("heat")},
            {QStringLiteral("Lauf"), QStringLiteral("run")},
            {QStringLiteral("Runde"), QStringLiteral("lap")},
            {QStringLiteral("Zeit"), QStringLiteral("time")},
            {QStringLiteral("Fahrer"), QStringLiteral("driver")}};
}

} // namespace

// Rows keep the order of d.results and none is left out; the place is shown as stored, not counted
// here.
Table resultsTable(const RaceData& d) {
    Table t;
    t.columns = {{QStringLiteral("Platz"), QStringLiteral("place")},
                 {QStringLiteral("Fahrer"), QStringLiteral("driver")},
                 {QStringLiteral("Auto"), QStringLiteral("car")},
                 {QStringLiteral("Runden"), QStringLiteral("laps")},
                 {QStringLiteral("Zeit"), QStringLiteral("time")},
                 {QStringLiteral("Rückstand"), QStringLiteral("behind_leader")},
                 {QStringLiteral("auf Nächsten"), QStringLiteral("behind_next")}};
    t.empty = QStringLiteral("Keine Ergebnisse.");
    for (const browser::ResultRow& r : d.results)
        t.rows.push_back({Cell::value(r.endplazierung), Cell::value(r.fahrer), Cell::value(r.autoName),
                          Cell::laps(r.endrunden), Cell::total(r.endzeit), Cell::laps(r.rueckRndErster),
                          Cell::laps(r.rueckRndNaechster)});
    return t;
}

Table qualificationTable(const RaceData& d) {
    // A copy, because the rows are filtered and sorted below while d.results must keep its order
    // for resultsTable.
    QVector<browser::ResultRow> rows = d.results;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const browser::ResultRow& r) {
                                  // Both must be missing for a row to go. A driver with a
                                  // qualifying time but no place stays and ends up at the bottom.
                                  return r.qualiplazierung.isNull() && r.qualizeit.isNull();
                              }),
               rows.end());
    // By qualifying place, rows without one last.
    std::stable_sort(rows.begin(), rows.end(), [](const browser::ResultRow& a, const browser::ResultRow& b) {
        // Example: a has place 3 and b has none, so an is false, bn is true and the answer is
        // true: a comes first. With the two swapped the answer is false, which keeps the ordering
        // consistent.
        const bool an = a.qualiplazierung.isNull(), bn = b.qualiplazierung.isNull();
        if (an != bn)
            return bn;
        // Rows with equal keys keep their order from d.results, since the sort is stable.
        return race::keyOrder(a.qualiplazierung) < race::keyOrder(b.qualiplazierung);
    });
    Table t;
    t.columns = {{QStringLiteral("Platz"), QStringLiteral("quali_place")},
                 {QStringLiteral("Fahrer"), QStringLiteral("driver")},
                 {QStringLiteral("Auto"), QStringLiteral("car")},
                 {QStringLiteral("Zeit"), QStringLiteral("quali_time")},
                 {QStringLiteral("Runden"), QStringLiteral("quali_laps")}};
    t.empty = QStringLiteral("Keine Qualifikation.");
    for (const browser::ResultRow& r : rows)
        t.rows.push_back({Cell::value(r.qualiplazierung), Cell::value(r.fahrer), Cell::value(r.autoName),
                          Cell::lapTime(r.qualizeit), Cell::laps(r.qualirunden)});
    return t;
}

Table fastestLapsTable(const RaceData& d) {
    Table t;
    // The lane column goes in front here just as the lane cell goes in front of each row below, so
    // both stay six wide. The type is spelled out because a bare braced list cannot be an operand
    // of +.
    t.columns = QVector<Column>{{QStringLiteral("Spur"), QStringLiteral("lane")}} + fastLapColumns();
    t.empty = QStringLiteral("Keine Runden.");
    // The lane is repeated on each of its rows. A lane without laps adds no row, and the number of
    // laps per lane is whatever d.fastestLaps holds.
    for (const browser::LaneFastLaps& lane : d.fastestLaps)
        for (const browser::FastLap& l : lane.laps)
            t.rows.push_back(QVector<Cell>{Cell::integer(qint64(lane.lane))} + fastLapCells(l));
    return t;
}

Table stintsTable(const RaceData& d) {
    Table t;
    // Two columns are headed "Zeit", the stint's total and its best lap; only the keys "time" and
    // "best_lap" tell them apart. The ten cells below follow this order.
    t.columns = {{QStringLiteral("DG"), QStringLiteral("heat")},
                 {QStringLiteral("Lauf"), QStringLiteral("run")},
                 {QStringLiteral("Spur"), QStringLiteral("lane")},
                 {QStringLiteral("Fahrer"), QStringLiteral("driver")},
                 {QStringLiteral("Auto"), QStringLiteral("car")},
                 {QStringLiteral("Runden"), QStringLiteral("laps")},
                 {QStringLiteral("Zeit"), QStringLiteral("time")},
                 {QStringLiteral("Anomalie"), QStringLiteral("anomalies")},
                 {QStringLiteral("Schnellste"), QStringLiteral("best_lap_no")},
                 {QStringLiteral("Zeit"), QStringLiteral("best_lap")}};
    t.empty = QStringLiteral("Keine Stints.");
    for (const race::StintRow& s : d.stints)
        t.rows.push_back({Cell::value(s.key.durchgang), Cell::value(s.key.laufNr), Cell::value(s.key.spurNr),
                          Cell::value(s.fahrer), Cell::value(s.autoName), Cell::laps(s.laufergrnd),
                          Cell::total(s.laufergzeit), Cell::integer(qint64(s.anomalien)),
                          Cell::value(s.bzinrnd), Cell::lapTime(s.bestzeit)});
    return t;
}

namespace {

// A lane without laps still gets its section, unlike in fastestLapsTable where it leaves no trace.
QString fastest(const RaceData& d, const Links& links) {
    QString h = QStringLiteral("<h2>Schnellste Runden je Spur</h2>\n<div class=\"lanes\">\n");
    for (const browser::LaneFastLaps& lane : d.fastestLaps) {
        // Used for the class and the heading: lane 3 gives "spur3", a class that laneColoursCss
        // defines, and "Spur 3".
        const QString n = QString::number(lane.lane);
        h += QStringLiteral("<section class=\"lane\"><h3 class=\"spur") + n + QStringLiteral("\">Spur ") + n +
             QStringLiteral("</h3>");
        Table t;
        t.columns = fastLapColumns();
        t.empty = QStringLiteral("Keine Runden.");
        for (const browser::FastLap& l : lane.laps)
            t.rows.push_back(fastLapCells(l));
        // No CSV addresses are passed here, as one file covers all lanes; its link follows once
        // after the last section.
        h += tableHtml(t) + QStringLiteral("</section>\n");
    }
    return h + QStringLiteral("</div>\n<p class=\"links\"><a href=\"") +
           esc(links.file(QStringLiteral("rennen/%1/schnellste.csv").arg(d.race.id))) +
           QStringLiteral("\">als CSV</a></p>\n");
}

} // namespace

QByteArray racePage(const RaceData& d, const Links& links, const QString& chartsHtml) {
    // plainText returns the name ready for HTML, so it goes into the heading without esc. A race
    // whose name is null is called by its id, such as "Rennen 12".
    const QString name =
        d.race.name.isNull() ? QStringLiteral("Rennen %1").arg(d.race.id) : plainText(d.race.name);
    QString h = QStringLiteral("<h1>") + name + QStringLiteral("</h1>\n");
    // A finished race gets no status line. A running one also gets the hint about the standings;
    // other states show their text alone.
    if (d.state != race::RaceState::Finished)
        h += QStringLiteral("<p class=\"race-state state-") + race::stateKey(d.state) +
             QStringLiteral("\">Status: ") + esc(race::stateText(d.state)) +
             (d.state == race::RaceState::Running
                  ? QStringLiteral(" – die Wertung zeigt den Stand nach dem letzten beendeten Lauf")
                  : QString()) +
             QStringLiteral("</p>\n");
    h += headerBlock(d);
    h += downloads(d.race.id, links);
    const QString track = text::formatGeneral(d.race.bahnName, QLatin1Char(','));
    // The link needs both a track in the header and a name that hasPage accepts. links.segment is
    // applied to the name alone, so the slash after "bahnen" stays a separator.
    if (!d.header.strecke.isEmpty() && hasPage(track))
        h += QStringLiteral("<p class=\"links\"><a href=\"") +
             esc(links.page(QStringLiteral("bahnen/") + links.segment(track))) +
             QStringLiteral("\">Bahn und Rekorde</a></p>\n");
    h += section(QStringLiteral("Wertung"), resultsTable(d), d.race.id, QStringLiteral("wertung.csv"), links);
    h += section(QStringLiteral("Qualifikation"), qualificationTable(d), d.race.id,
                 QStringLiteral("qualifikation.csv"), links);
    // Inserted unescaped, so the caller must hand over finished HTML. The default empty string
    // simply leaves the charts out.
    h += chartsHtml;
    h += fastest(d, links);
    h += section(QStringLiteral("Stintübersicht"), stintsTable(d), d.race.id, QStringLiteral("stints.csv"),
                 links);
    // The title is escaped again by the frame: give it the plain text.
    return page(d.race.name.isNull() ? QStringLiteral("Rennen %1").arg(d.race.id)
                                     : text::formatGeneral(d.race.name, QLatin1Char(',')),
                QStringLiteral("race"), h, links);
}

} // namespace korax::web
