/*
 * Builds the HTML of the driver, standings and track pages, plus the chart section of a race. The
 * table functions turn statistics into a Table whose cells carry page, CSV and spreadsheet forms;
 * the page functions put those tables between headings, add download links and hand the finished
 * body to page(). Races, tracks, drivers and stints refer to each other by position in the
 * archive's lists, while URLs are built from race ids, years and names. Rows are filled by
 * position, so cells must follow the order of the columns. raceRuns supplies the run keys from
 * which raceCharts derives anchors and image names.
 */
#include "web/stats_pages.h"

#include "charts/race_charts.h"
#include "race/lap_rows.h"
#include "stats/stats_json.h"
#include "text/page_format.h"
#include "web/html_page.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace korax::web {

namespace {

// Takes plain text and escapes it here, so callers pass raw names; text that is already escaped
// would be escaped twice.
QString h1(const QString& text) {
    return QStringLiteral("<h1>") + esc(text) + QStringLiteral("</h1>\n");
}
QString h2(const QString& text) {
    return QStringLiteral("<h2>") + esc(text) + QStringLiteral("</h2>\n");
}
// Escapes both the address and the label, so href has to be the finished address, usually from
// links.page, and text the raw label.
QString link(const QString& href, const QString& text) {
    return QStringLiteral("<a href=\"") + esc(href) + QStringLiteral("\">") + esc(text) +
           QStringLiteral("</a>");
}

// Uses the race's id and not its position in archive.races(), which is what the cell helpers
// receive. The two numbers must not be swapped.
QString racePath(const stats::Race& race) {
    return QStringLiteral("rennen/") + QString::number(race.id);
}
// A race without a name still needs something to click on, so it falls back to its id: id 12 gives
// "Rennen 12".
QString raceName(const stats::Race& race) {
    return race.name.isEmpty() ? QStringLiteral("Rennen %1").arg(race.id) : race.name;
}
// Here race is a position in archive.races(). A negative one means there is no race and gives an
// empty cell, which keeps the row at full length.
Cell raceCell(const stats::Archive& a, int race, const Links& links) {
    if (race < 0)
        return Cell::text({});
    const stats::Race& r = a.races()[race];
    return Cell::text(raceName(r), links.page(racePath(r)));
}
// DD.MM.YYYY on the page, as the API gives it in the CSV.
Cell dateCell(const stats::Archive& a, int race) {
    // The check comes before the look-up because a negative position would index outside the list.
    // The cell then gets two forms of the same date: germanDate for the page and stats::raceDate
    // for the CSV.
    if (race < 0)
        return Cell::text({});
    return Cell::date(germanDate(a.races()[race]), stats::raceDate(a.races()[race]));
}
// The track's name is both the label and the source of the address, so the link leads to the page
// that trackPath names. A negative position gives an empty cell.
Cell trackCell(const stats::Archive& a, int track, const Links& links) {
    if (track < 0)
        return Cell::text({});
    const QString& name = a.tracks()[track].name;
    return Cell::text(name, links.page(trackPath(links, name)));
}
Cell driverCell(const stats::Archive& a, int driver, const Links& links) {
    if (driver < 0)
        return Cell::text({});
    const QString& name = a.drivers()[driver].name;
    return Cell::text(name, links.page(driverPath(links, name)));
}
// A lap knows its driver only through its stint. The missing stint is passed on as driver -1,
// which driverCell turns into an empty cell, so one rule covers both a lap without a stint and a
// stint without a driver.
Cell driverOfLap(const stats::Archive& a, const stats::LapPlace& at, const Links& links) {
    return driverCell(a, at.stint >= 0 ? a.stints()[at.stint].driver : -1, links);
}
// A table with its CSV download in both forms.
QString withDownloads(const Table& table, const QString& csvHref, const Links& links) {
    // The spreadsheet address is derived from the CSV address, so callers name only the CSV file
    // and the two downloads stay paired.
    return tableHtml(table, csvHref, links.spreadsheet(csvHref));
}
Cell time(double t) {
    return Cell::lapTime(t);
}

// Links to the standings of every season.
QString seasonLinks(const QVector<int>& seasons, const Links& links, int current = 0) {
    if (seasons.isEmpty())
        return {};
    QString h = QStringLiteral("<p class=\"links seasons\">Wertung: ");
    // Walks the list backwards, so an ascending list shows the newest season first. With 2021,
    // 2022, 2023 and current 2022 the result is a link to 2023, a bold 2022 without a link, then a
    // link to 2021.
    for (auto it = seasons.crbegin(); it != seasons.crend(); ++it)
        h += *it == current ? QStringLiteral("<strong>") + QString::number(*it) + QStringLiteral("</strong> ")
                            : link(links.page(standingsPath(*it)), QString::number(*it)) + u' ';
    return h + QStringLiteral("</p>\n");
}

// The clean laps, which the driver and the track pages count.
const QString kCleanLapsHint = QStringLiteral(
    "Runden ohne Chaos, Fehlmessung (schneller als die Mindestzeit) oder Unfall und Halt (langsamer "
    "als die Anomalie-Grenze)");

// Where a lap was driven: its heat, run and lap number (CSV names with `prefix`).
QVector<Column> lapPlaceColumns(const QString& prefix = {}) {
    // The prefix reaches only the CSV names, the page headings stay the same. With "fastest_" the
    // first one becomes "fastest_heat". Rows using these columns must add heat, run and lap in
    // this order.
    return {
        {QStringLiteral("DG"), prefix + QStringLiteral("heat"), QStringLiteral("der Durchgang des Rennens")},
        {QStringLiteral("Lauf"), prefix + QStringLiteral("run"), QStringLiteral("der Lauf im Durchgang")},
        {QStringLiteral("Runde"), prefix + QStringLiteral("lap"),
         QStringLiteral("die wievielte Runde des Laufs es war")}};
}
// Shared by the personal bests, the lanes of a track and the record history, so the lane has one
// heading, CSV name and hint in all three tables.
Column laneColumn() {
    return {QStringLiteral("Spur"), QStringLiteral("lane"),
            QStringLiteral("die Nummer der Fahrspur auf der Bahn")};
}

// The SVG is markup and goes in unescaped, unlike the text in the helpers above; pass only a
// finished drawing here, not plain text.
QString chart(const QString& svg) {
    return QStringLiteral("<figure class=\"chart\">") + svg + QStringLiteral("</figure>\n");
}

} // namespace

// Joins the stored parts to day.month.year and lets pageDateOfText bring them into page form. If
// that yields no date, the joined text is shown as it is, so a race with odd date parts still
// shows what was stored.
QString germanDate(const stats::Race& r) {
    const QString cut = r.day + QLatin1Char('.') + r.month + QLatin1Char('.') + r.year;
    return text::pageDateOfText(cut).value_or(cut);
}

// The name goes through links.segment to become one part of the path. Links to a driver and the
// addresses of that driver's CSV files both start from this function, so a change here moves them
// together.
QString driverPath(const Links& links, const QString& name) {
    return QStringLiteral("fahrer/") + links.segment(name);
}
// Does for tracks what driverPath does for drivers: track cells, the list of counted races and the
// CSV addresses of a track page all rely on it giving the same path for the same name.
QString trackPath(const Links& links, const QString& name) {
    return QStringLiteral("bahnen/") + links.segment(name);
}
// Serves both as the page's path and as the folder of its CSV: 2022 gives "wertung/2022", and the
// table is offered at "wertung/2022/wertung.csv".
QString standingsPath(int year) {
    return QStringLiteral("wertung/") + QString::number(year);
}

// Keeps the order of list, no sorting happens here. The archive is needed only for the dates,
// because a summary stores its first and last race as positions.
Table driverListTable(const stats::Archive& archive, const QVector<stats::DriverSummary>& list,
                      const Links& links) {
    Table t;
    t.columns = {{QStringLiteral("Fahrer"), QStringLiteral("name")},
                 {QStringLiteral("Rennen"), QStringLiteral("races")},
                 {QStringLiteral("Siege"), QStringLiteral("wins")},
                 {QStringLiteral("Podien"), QStringLiteral("podiums")},
                 {QStringLiteral("Erstes Rennen"), QStringLiteral("first_race_date")},
                 {QStringLiteral("Letztes Rennen"), QStringLiteral("last_race_date")}};
    t.empty = QStringLiteral("Keine Fahrer.");
    for (const stats::DriverSummary& d : list)
        t.rows.push_back({Cell::text(d.name, links.page(driverPath(links, d.name))),
                          Cell::integer(qint64(d.races)), Cell::integer(qint64(d.wins)),
                          Cell::integer(qint64(d.podiums)), dateCell(archive, d.firstRace),
                          dateCell(archive, d.lastRace)});
    return t;
}

// The season links have no current year here, so this page leads to the standings of each season
// in the list.
QByteArray driverListPage(const stats::Archive& archive, const QVector<stats::DriverSummary>& list,
                          const QVector<int>& seasons, const Links& links) {
    QString h = h1(QStringLiteral("Fahrer"));
    h += seasonLinks(seasons, links);
    h += withDownloads(driverListTable(archive, list, links), links.file(u"fahrer.csv"), links);
    return page(u"Fahrer", u"drivers", h, links);
}

// Each row joins the driver's result with the race it belongs to: the result gives place, laps and
// pace, the archive gives date, name and track.
Table driverRacesTable(const stats::Archive& archive, const stats::DriverPage& page, const Links& links) {
    Table t;
    t.columns = {
        {QStringLiteral("Datum"), QStringLiteral("date")},
        {QStringLiteral("Rennen"), QStringLiteral("race")},
        {QStringLiteral("Bahn"), QStringLiteral("track")},
        {QStringLiteral("Platz"), QStringLiteral("place"), QStringLiteral("die Platzierung im Rennen")},
        {QStringLiteral("Runden"), QStringLiteral("laps"),
         QStringLiteral("die Runden im ganzen Rennen, wie die Wertung sie zählt (mit dem Bruchteil "
                        "der letzten Runde)")},
        {QStringLiteral("Zeit"), QStringLiteral("time"), QStringLiteral("die Fahrzeit im ganzen Rennen")},
        {QStringLiteral("Saubere Runden"), QStringLiteral("clean_laps"), kCleanLapsHint},
        {QStringLiteral("Beste Runde"), QStringLiteral("best_lap"),
         QStringLiteral("die schnellste saubere Runde")},
        {QStringLiteral("Konstanz (s)"), QStringLiteral("consistency"),
         QStringLiteral("wie stark die sauberen Runden um ihren Mittelwert schwanken "
                        "(Standardabweichung); kleiner ist gleichmäßiger")},
        {QStringLiteral("Konstanz (%)"), QStringLiteral("consistency_percent"),
         QStringLiteral("dieselbe Schwankung in Prozent der mittleren Rundenzeit")},
        {QStringLiteral("Tempo gegen das Feld (%)"), QStringLiteral("lane_adjusted_pace"),
         QStringLiteral("wie viel Prozent langsamer (+) oder schneller (−) als das Feld auf "
                        "denselben Spuren im selben Rennen")}};
    t.empty = QStringLiteral("Keine Rennen.");
    for (const stats::DriverRace& r : page.races) {
        // Read directly because the track is known only to the race. So r.race must be a valid
        // position here, although dateCell and raceCell would accept a negative one.
        const stats::Race& race = archive.races()[r.race];
        t.rows.push_back({dateCell(archive, r.race), raceCell(archive, r.race, links),
                          trackCell(archive, race.track, links), Cell::integer(r.place), Cell::laps(r.laps),
                          Cell::total(r.time), Cell::integer(qint64(r.cleanLaps)),
                          Cell::lapTime(r.bestLap ? std::optional<double>(r.bestLap->time) : std::nullopt),
                          Cell::real(r.deviation, 3), Cell::percent(r.deviationPercent, 2),
                          Cell::percent(r.laneAdjustedPace, 2)});
    }
    return t;
}

// One row per entry of page.personalBests, in the given order. Race, date, heat, run and lap all
// come from the place stored with the lap, so they describe the very lap whose time is shown.
Table personalBestsTable(const stats::Archive& archive, const stats::DriverPage& page, const Links& links) {
    Table t;
    t.columns = {{QStringLiteral("Bahn"), QStringLiteral("track")},
                 laneColumn(),
                 {QStringLiteral("Zeit"), QStringLiteral("time"),
                  QStringLiteral("die persönliche Bestzeit: die schnellste saubere Runde auf dieser Bahn und "
                                 "Spur")},
                 {QStringLiteral("Rennen"), QStringLiteral("race")},
                 {QStringLiteral("Datum"), QStringLiteral("date")}};
    // These three columns go last, matching the heat, run and lap cells that end each row below.
    t.columns += lapPlaceColumns();
    t.empty = QStringLiteral("Keine sauberen Runden.");
    for (const stats::PersonalBest& b : page.personalBests)
        t.rows.push_back({trackCell(archive, b.track, links), Cell::integer(qint64(b.lane)), time(b.lap.time),
                          raceCell(archive, b.lap.at.race, links), dateCell(archive, b.lap.at.race),
                          Cell::integer(qint64(b.lap.at.heat)), Cell::integer(qint64(b.lap.at.run)),
                          Cell::integer(qint64(b.lap.at.lap))});
    return t;
}

// Puts together the chart and two tables from the same DriverPage. Both CSV addresses hang below
// the driver's own path, so they differ from driver to driver while the file names stay the same.
QByteArray driverPage(const stats::Archive& archive, const stats::DriverPage& page,
                      const charts::ChartStyle& style, const Links& links) {
    const QString base = driverPath(links, page.name);
    QString h = h1(page.name);
    h += h2(QStringLiteral("Beste Runde je Rennen"));
    h += chart(charts::bestLapChart(archive, page, style));
    h += h2(QStringLiteral("Rennen"));
    h += withDownloads(driverRacesTable(archive, page, links),
                       links.file(base + QStringLiteral("/rennen.csv")), links);
    h += h2(QStringLiteral("Persönliche Bestzeiten je Bahn und Spur"));
    h += withDownloads(personalBestsTable(archive, page, links),
                       links.file(base + QStringLiteral("/bestzeiten.csv")), links);
    // The parameter called page hides the function of that name, so the call needs the web::
    // qualifier.
    return web::page(page.name, u"driver", h, links);
}

// The table's width depends on the season: seven fixed columns, then one for each race in
// standings.races. Three races give ten columns, and each row must have ten cells.
Table standingsTable(const stats::Archive& archive, const stats::Standings& standings, const Links& links) {
    Table t;
    t.columns = {
        {QStringLiteral("Platz"), QStringLiteral("place"),
         QStringLiteral("der Platz in der Jahreswertung nach den gewerteten Punkten; bei völligem "
                        "Gleichstand geteilt")},
        {QStringLiteral("Fahrer"), QStringLiteral("driver")},
        {QStringLiteral("Punkte"), QStringLiteral("points"),
         QStringLiteral("die gewerteten Punkte; gestrichene Ergebnisse zählen nicht")},
        {QStringLiteral("Rennen"), QStringLiteral("races"), QStringLiteral("gefahrene Rennen der Saison")},
        {QStringLiteral("Siege"), QStringLiteral("wins"), QStringLiteral("gewonnene Rennen der Saison")},
        {QStringLiteral("Bester Platz"), QStringLiteral("best_place"),
         QStringLiteral("die beste Platzierung in einem Rennen der Saison")},
        {QStringLiteral("Beste Runde"), QStringLiteral("best_lap"),
         QStringLiteral("die schnellste saubere Runde")}};
    // The heading is only the date, so two races on one day look alike on the page; the hint names
    // the race, and the CSV name built from the id, such as race_12, keeps them apart.
    for (const int r : standings.races)
        t.columns.push_back(
            {germanDate(archive.races()[r]), QStringLiteral("race_") + QString::number(archive.races()[r].id),
             QStringLiteral("Punkte im Rennen „%1“").arg(raceName(archive.races()[r])), false});
    t.empty = QStringLiteral("Keine Ergebnisse in diesem Jahr.");
    for (const stats::StandingsRow& row : standings.rows) {
        QVector<Cell> cells{Cell::integer(qint64(row.place)),  driverCell(archive, row.driver, links),
                            Cell::integer(qint64(row.points)), Cell::integer(qint64(row.races)),
                            Cell::integer(qint64(row.wins)),   Cell::integer(row.bestPlace),
                            Cell::lapTime(row.bestLap)};
        // Goes through standings.races and not through row.perRace, so the cells line up with the
        // columns even when a driver missed races or the results are in another order.
        for (const int r : standings.races) {
            // Starts as an integer cell without a value and stays so if the driver has no result
            // in this race. With races 4 and 7 and a result only for 7, the first cell has no
            // value and the second holds the points. This keeps a missed race distinct from one
            // with zero points.
            Cell c = Cell::integer(std::optional<int>());
            // The search runs on after a match, so if a race occurred twice in perRace, the later
            // result would be shown.
            for (const stats::StandingsResult& res : row.perRace)
                if (res.race == r)
                    c = res.dropped ? Cell::dropped(Cell::integer(qint64(res.points)))
                                    : Cell::integer(qint64(res.points));
            cells.push_back(c);
        }
        t.rows.push_back(cells);
    }
    return t;
}

// Passes its own year to seasonLinks, so that year appears bold and without a link among the
// seasons.
QByteArray standingsPage(const stats::Archive& archive, const stats::Standings& standings,
                         const QVector<int>& seasons, const Links& links) {
    const QString title = QStringLiteral("Wertung ") + QString::number(standings.year);
    QString h = h1(title);
    h += seasonLinks(seasons, links, standings.year);
    h += withDownloads(standingsTable(archive, standings, links),
                       links.file(standingsPath(standings.year) + QStringLiteral("/wertung.csv")), links);
    // The list explains the date columns of the table, so a season without races needs neither the
    // list nor the note below it.
    if (!standings.races.isEmpty()) {
        h += h2(QStringLiteral("Gewertete Rennen"));
        h += QStringLiteral("<ol class=\"counted\">");
        // Same order as the race columns in standingsTable. The note tells readers to rely on
        // this, so both loops must keep following standings.races.
        for (const int r : standings.races) {
            const stats::Race& race = archive.races()[r];
            h += QStringLiteral("<li>") + esc(germanDate(race)) + u' ' +
                 link(links.page(racePath(race)), raceName(race));
            // The track is looked up directly here, without trackCell, so the check for a negative
            // position has to be made at this spot. A race without a track ends after its name.
            if (race.track >= 0)
                h += QStringLiteral(", ") +
                     link(links.page(trackPath(links, archive.tracks()[race.track].name)),
                          archive.tracks()[race.track].name);
            h += QStringLiteral("</li>");
        }
        h += QStringLiteral("</ol>\n<p class=\"note\">Spalten mit Datum: die Punkte in den gewerteten "
                            "Rennen, in der Reihenfolge ihrer Liste. Eingeklammerte Punkte sind "
                            "gestrichen.</p>\n");
    }
    return page(title, u"standings", h, links);
}

// As in the list of drivers, the order is that of the given list, and the first and last race are
// positions that dateCell resolves.
Table trackListTable(const stats::Archive& archive, const QVector<stats::TrackSummary>& list,
                     const Links& links) {
    Table t;
    t.columns = {{QStringLiteral("Bahn"), QStringLiteral("name")},
                 {QStringLiteral("Rennen"), QStringLiteral("races")},
                 {QStringLiteral("Spuren"), QStringLiteral("lanes")},
                 {QStringLiteral("Erstes Rennen"), QStringLiteral("first_race_date")},
                 {QStringLiteral("Letztes Rennen"), QStringLiteral("last_race_date")}};
    t.empty = QStringLiteral("Keine Bahnen.");
    for (const stats::TrackSummary& track : list)
        t.rows.push_back({Cell::text(track.name, links.page(trackPath(links, track.name))),
                          Cell::integer(qint64(track.races)), Cell::integer(qint64(track.lanes)),
                          dateCell(archive, track.firstRace), dateCell(archive, track.lastRace)});
    return t;
}

// The note below the table says that the lane count means lanes driven on in races, which can be
// fewer than the track has.
QByteArray trackListPage(const stats::Archive& archive, const QVector<stats::TrackSummary>& list,
                         const Links& links) {
    QString h = h1(QStringLiteral("Bahnen"));
    h += withDownloads(trackListTable(archive, list, links), links.file(u"bahnen.csv"), links);
    h += QStringLiteral("<p class=\"note\">Spuren: die Spuren, auf denen in den Rennen der Bahn "
                        "gefahren wurde.</p>\n");
    return page(u"Bahnen", u"tracks", h, links);
}

// Sets the stored record of each lane beside the fastest clean lap found in the races. Each row
// has sixteen cells: the lane, four for the record, seven for the fastest lap and four for the
// comparison and statistics. A missing group is filled with empty cells so that later values stay
// under their headings.
Table trackLanesTable(const stats::Archive& archive, const stats::TrackPage& page, const Links& links) {
    Table t;
    t.columns = {laneColumn(),
                 {QStringLiteral("Rekord gespeichert"), QStringLiteral("stored_time"),
                  QStringLiteral("der Rekord, wie das Rennprogramm ihn zur Bahn gespeichert hat")},
                 {QStringLiteral("vom"), QStringLiteral("stored_date")},
                 {QStringLiteral("Fahrer"), QStringLiteral("stored_driver")},
                 {QStringLiteral("Auto"), QStringLiteral("stored_car")},
                 {QStringLiteral("Schnellste saubere Runde"), QStringLiteral("fastest_time"),
                  QStringLiteral("die schnellste saubere Runde aller Rennen auf dieser Spur")},
                 {QStringLiteral("Fahrer"), QStringLiteral("fastest_driver")},
                 {QStringLiteral("Rennen"), QStringLiteral("fastest_race")},
                 {QStringLiteral("Datum"), QStringLiteral("fastest_date")}};
    // The prefix matches the other fastest_ names. Headings such as "Fahrer" occur twice in this
    // table, so only the CSV names tell the record's columns from those of the fastest lap.
    t.columns += lapPlaceColumns(QStringLiteral("fastest_"));
    t.columns += QVector<Column>{
        {QStringLiteral("Abweichend"), QStringLiteral("record_differs"),
         QStringLiteral(
             "„ja“, wenn der gespeicherte Rekord nicht die schnellste saubere Runde in den Runden ist")},
        {QStringLiteral("Saubere Runden"), QStringLiteral("clean_laps"), kCleanLapsHint},
        {QStringLiteral("Median"), QStringLiteral("median"),
         QStringLiteral(
             "die mittlere saubere Runde der Spur: die Hälfte war schneller, die Hälfte langsamer")},
        {QStringLiteral("Spurbias (%)"), QStringLiteral("bias_percent"),
         QStringLiteral("wie viel Prozent langsamer (+) oder schneller (−) die Spur ist als die Bahn im "
                        "Ganzen (Median gegen Median)")}};
    t.empty = QStringLiteral("Keine Spuren mit Rekord oder sauberen Runden.");
    for (const stats::TrackLane& l : page.lanes) {
        QVector<Cell> cells{Cell::integer(qint64(l.lane))};
        // Driver and car are taken from the record itself, not looked up in the archive, so they
        // are shown without a link. The else branch must add as many cells as this one, four.
        if (l.storedRecord)
            cells += {Cell::lapTime(l.storedRecord->time), Cell::dateValue(l.storedRecord->date),
                      Cell::value(l.storedRecord->driver), Cell::value(l.storedRecord->car)};
        else
            cells += {Cell::text({}), Cell::text({}), Cell::text({}), Cell::text({})};
        if (l.fastestCleanLap) {
            const stats::LapPlace& at = l.fastestCleanLap->at;
            cells += {time(l.fastestCleanLap->time),     driverOfLap(archive, at, links),
                      raceCell(archive, at.race, links), dateCell(archive, at.race),
                      Cell::integer(qint64(at.heat)),    Cell::integer(qint64(at.run)),
                      Cell::integer(qint64(at.lap))};
        } else {
            // Seven stands for time, driver, race, date, heat, run and lap in the branch above;
            // adding a cell there means raising this number.
            for (int i = 0; i < 7; ++i)
                cells += Cell::text({});
        }
        // The three forms differ on purpose: readers see ja or nein, while the CSV and the
        // spreadsheet get 1 or 0.
        Cell differs = Cell::text(l.recordDiffers ? QStringLiteral("ja") : QStringLiteral("nein"));
        differs.csv = differs.sheet = l.recordDiffers ? QStringLiteral("1") : QStringLiteral("0");
        // Only the page form is replaced, and only for a difference, so that the lanes to look at
        // stand out. This has to follow the creation of the cell, which sets the plain text.
        if (l.recordDiffers)
            differs.html = QStringLiteral("<strong class=\"differs\">ja</strong>");
        cells += {differs, Cell::integer(qint64(l.cleanLaps)), Cell::lapTime(l.median),
                  Cell::percent(l.biasPercent, 2)};
        t.rows.push_back(cells);
    }
    return t;
}

// Rows are grouped by lane, and within a lane they keep the order of its history. A lane without
// history adds no row, so the empty text appears only when no lane has any.
Table recordHistoryTable(const stats::Archive& archive, const stats::TrackPage& page, const Links& links) {
    Table t;
    t.columns = {laneColumn(),
                 {QStringLiteral("Zeit"), QStringLiteral("time"),
                  QStringLiteral("die beste saubere Runde des Rennens, in dem der Rekord der Spur fiel")},
                 {QStringLiteral("Fahrer"), QStringLiteral("driver")},
                 {QStringLiteral("Rennen"), QStringLiteral("race")},
                 {QStringLiteral("Datum"), QStringLiteral("date")}};
    t.empty = QStringLiteral("Keine sauberen Runden.");
    for (const stats::TrackLane& l : page.lanes)
        for (const stats::TimedLap& lap : l.history)
            t.rows.push_back({Cell::integer(qint64(l.lane)), time(lap.time),
                              driverOfLap(archive, lap.at, links), raceCell(archive, lap.at.race, links),
                              dateCell(archive, lap.at.race)});
    return t;
}

QByteArray trackPage(const stats::Archive& archive, const stats::TrackPage& page, const Links& links) {
    const QString base = trackPath(links, page.name);
    QString h = h1(page.name);
    h += QStringLiteral("<p>") + text::pageCount(page.races) + QStringLiteral(" Rennen, ") +
         text::pageCount(page.cleanLaps) + QStringLiteral(" saubere Runden");
    // The median is optional. The sentence is left open before this point and closed after it, so
    // it ends properly with or without that part.
    if (page.median)
        h += QStringLiteral(", Median aller Spuren ") + text::pageLapTimeWithUnit(*page.median);
    h += QStringLiteral(".</p>\n");
    h += h2(QStringLiteral("Spuren"));
    h += withDownloads(trackLanesTable(archive, page, links),
                       links.file(base + QStringLiteral("/spuren.csv")), links);
    h += QStringLiteral(
        "<p class=\"note\">„Abweichend“: der gespeicherte Rekord ist nicht die schnellste saubere "
        "Runde der Rundenliste. Spurbias: der Median der Spur gegen den Median aller Spuren.</p>\n");
    h += h2(QStringLiteral("Rekordverlauf"));
    h += withDownloads(recordHistoryTable(archive, page, links),
                       links.file(base + QStringLiteral("/rekorde.csv")), links);
    return web::page(page.name, u"track", h, links);
}

namespace {

// Sorting must come first, because std::unique removes only neighbouring duplicates. The runs 2/1,
// 1/2, 2/1 become 1/2, 2/1, 2/1 and then 1/2, 2/1. The list is taken by value, so callers can move
// theirs in.
QVector<RunKey> sortedOnce(QVector<RunKey> runs) {
    std::sort(runs.begin(), runs.end(), [](const RunKey& a, const RunKey& b) {
        return std::tie(a.heat, a.run) < std::tie(b.heat, b.run);
    });
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
    return runs;
}

} // namespace

// Derives the runs of one race from its stint rows. Several stints can belong to the same run, so
// keys repeat until sortedOnce reduces them to one each, ordered by heat and then run.
QVector<RunKey> raceRuns(const QVector<race::StintRow>& stints) {
    QVector<RunKey> runs;
    for (const race::StintRow& st : stints) {
        const double heat = race::keyOrder(st.key.durchgang), run = race::keyOrder(st.key.laufNr);
        // keyOrder gives a double that may not be finite. Such a stint is left out, since
        // std::lround has no defined result for infinity or NaN; both parts must be usable for a
        // key to count.
        if (std::isfinite(heat) && std::isfinite(run))
            runs.push_back({int(std::lround(heat)), int(std::lround(run))});
    }
    return sortedOnce(std::move(runs));
}

// Does the same for the whole archive in one pass over the stints, instead of one search per race.
// The result is indexed by position in archive.races(), not by race id, and a race without stints
// keeps an empty list.
QVector<QVector<RunKey>> raceRuns(const stats::Archive& archive) {
    QVector<QVector<RunKey>> runs(archive.races().size());
    // Stints without a race are skipped, as a negative position would write outside the list,
    // which was sized beforehand to hold one entry per race.
    for (const stats::Stint& st : archive.stints())
        if (st.race >= 0)
            runs[st.race].push_back({st.heat, st.run});
    for (QVector<RunKey>& r : runs)
        r = sortedOnce(std::move(r));
    return runs;
}

// The name holds heat and then run, so heat 2, run 1 gives "rundenzeiten-2-1.svg". raceCharts puts
// this name into the page, so whatever serves the image has to use the same function.
QString lapTimesFile(RunKey run) {
    return QStringLiteral("rundenzeiten-%1-%2.svg").arg(run.heat).arg(run.run);
}
QString gapsFile(RunKey run) {
    return QStringLiteral("abstand-%1-%2.svg").arg(run.heat).arg(run.run);
}

// Returns a copy of the first run with this heat and number. If there is none, the result is an
// otherwise default Run that still carries the requested key, so callers need no separate case for
// a missing run.
stats::Run runOf(const stats::RaceLaps& laps, RunKey key) {
    for (const stats::Run& r : laps.runs)
        if (r.heat == key.heat && r.run == key.run)
            return r;
    stats::Run empty;
    empty.heat = key.heat;
    empty.run = key.run;
    return empty;
}

// Returns a fragment for a race page, not a whole page. The race number fills the place that the
// id has in racePath, so pass the id and not a position in the archive.
QString raceCharts(qint32 race, const QVector<RunKey>& runs, const Links& links) {
    QString h = QStringLiteral("<h2>Diagramme</h2>\n");
    // Without runs the function ends here, so the box plot at the end is left out as well.
    if (runs.isEmpty())
        return h + QStringLiteral("<p>Keine Läufe.</p>\n");
    const QString base = QStringLiteral("rennen/%1/").arg(race);
    // The charts are referenced as files, not embedded, and lazy loading lets the browser fetch
    // them when they come near the view. The fixed width and height reserve their space, so a jump
    // to a run's anchor is not shifted by images loading later.
    const auto image = [&](const QString& file, const QString& alt) {
        return QStringLiteral("<figure class=\"chart\"><img loading=\"lazy\" src=\"") +
               esc(links.file(base + file)) + QStringLiteral("\" alt=\"") + esc(alt) +
               QStringLiteral("\" width=\"720\" height=\"400\"></figure>\n");
    };
    h += QStringLiteral("<p class=\"links runs-nav\">Lauf: ");
    // Each arg call replaces both places of its number, so heat 2, run 1 gives the target
    // #lauf-2-1 and the label 2/1. The target must match the section id written in the loop below.
    for (const RunKey& run : runs)
        h += QStringLiteral("<a href=\"#lauf-%1-%2\">%1/%2</a> ").arg(run.heat).arg(run.run);
    h += QStringLiteral("</p>\n<div class=\"runs\">\n");
    for (const RunKey& run : runs) {
        const QString what = QStringLiteral("Durchgang %1, Lauf %2").arg(run.heat).arg(run.run);
        h += QStringLiteral("<section class=\"run-charts\" id=\"lauf-%1-%2\"><h3>")
                 .arg(run.heat)
                 .arg(run.run) +
             what + QStringLiteral("</h3>\n");
        h += image(lapTimesFile(run), QStringLiteral("Rundenzeiten je Spur, ") + what);
        h += image(gapsFile(run), QStringLiteral("Abstand je Spur, ") + what);
        h += QStringLiteral("</section>\n");
    }
    h += QStringLiteral("</div>\n<h3>Saubere Runden je Fahrer</h3>\n");
    // One box plot covers the whole race, so it stands after the sections and its file name has no
    // run in it.
    h += image(kBoxesFile, QStringLiteral("Saubere Runden je Fahrer als Kastengrafik"));
    return h;
}

} // namespace korax::web
