/*
 * Builds the archive of races as a table and as the page around it. archiveTable filters the races
 * and makes the cells; archivePage adds the filter form, the links to drivers, seasons and tracks
 * and the download addresses. Years and tracks are compared as the texts that yearOf() and text()
 * give, both for the choices offered and for the filter, so a chosen value finds its rows again.
 */
#include "text/number_format.h"
#include "web/html_page.h"
#include "web/pages.h"
#include "web/table.h"

#include <QSet>
#include <algorithm>

namespace korax::web {

namespace {

QString text(const base::Value& v) {
    return text::formatGeneral(v, QLatin1Char(','));
}

// The year of a date stored as DD.MM.YYYY.
QString yearOf(const browser::RaceRow& r) {
    // "24.12.2023" gives "2023"; a text of six characters or fewer gives an empty year.
    return text(r.datum).mid(6, 4);
}

// The first choice has an empty value, which archiveTable reads as no filter. `all` goes in as it
// is and must be fit for HTML; the values are escaped here.
QString options(QStringList values, const QString& chosen, QStringView all) {
    QString h = QStringLiteral("<option value=\"\">") + all.toString() + QStringLiteral("</option>");
    for (const QString& v : values) {
        h += QStringLiteral("<option value=\"") + esc(v) + u'"';
        if (v == chosen)
            h += QStringLiteral(" selected");
        h += u'>' + esc(v) + QStringLiteral("</option>");
    }
    return h;
}

} // namespace

// Also the source of archiv.csv, so page and download show the same rows.
Table archiveTable(const ArchiveData& archive, const ArchiveFilter& filter, const Links& links) {
    Table t;
    t.columns = {{QStringLiteral("Datum"), QStringLiteral("date")},
                 {QStringLiteral("Zeit"), QStringLiteral("time")},
                 {QStringLiteral("Name"), QStringLiteral("name")},
                 {QStringLiteral("Bahn"), QStringLiteral("track")},
                 {QStringLiteral("Typ"), QStringLiteral("type")},
                 {QStringLiteral("Modus"), QStringLiteral("mode")},
                 {QStringLiteral("Fahrer"), QStringLiteral("drivers")},
                 {QStringLiteral("Sieger"), QStringLiteral("winner")},
                 {QStringLiteral("Status"), QStringLiteral("state")}};
    t.empty = QStringLiteral("Keine Rennen gefunden.");
    // The list has the oldest race first; walking it backwards puts the newest on top.
    for (auto it = archive.races.crbegin(); it != archive.races.crend(); ++it) {
        const browser::RaceRow& r = *it;
        if (!filter.year.isEmpty() && yearOf(r) != filter.year)
            continue;
        if (!filter.track.isEmpty() && text(r.bahnName) != filter.track)
            continue;
        // A race with no entry in `states` counts as aborted, so its winner is left out below.
        const race::RaceState state = archive.states.value(r.id, race::RaceState::Aborted);
        // Only the final places name a winner: not after a first run, not for a race without one.
        const browser::RaceSummary s = state == race::RaceState::Finished
                                           ? archive.summaries.value(r.id)
                                           : browser::RaceSummary{archive.summaries.value(r.id).drivers, {}};
        Cell name = Cell::value(r.name);
        // The link replaces just the HTML form of the cell, made above from the stored name.
        name.html =
            QStringLiteral("<a href=\"") +
            esc(links.page(QStringLiteral("rennen/") + QString::number(r.id))) + QStringLiteral("\">") +
            (r.name.isNull() ? QStringLiteral("(ohne Namen)") : plainText(r.name)) + QStringLiteral("</a>");
        Cell winner = Cell::text(
            s.winner,
            !hasPage(s.winner) ? QString() : links.page(QStringLiteral("fahrer/") + links.segment(s.winner)));
        // The cells must stand in the order of t.columns.
        t.rows.push_back({Cell::dateValue(r.datum), Cell::timeOfDay(r.uhrzeit), name, Cell::value(r.bahnName),
                          Cell::value(r.rennTyp), Cell::value(r.rennModus), Cell::integer(qint64(s.drivers)),
                          winner, Cell::text(race::stateText(state), {})});
    }
    return t;
}

QByteArray archivePage(const ArchiveData& archive, const ArchiveFilter& filter, const Links& links) {
    // Collected from all races, not the filtered ones, so that the form still offers the other
    // years and tracks after a choice.
    QSet<QString> yearSet, trackSet;
    for (const browser::RaceRow& r : archive.races) {
        yearSet.insert(yearOf(r));
        trackSet.insert(text(r.bahnName));
    }
    QStringList years(yearSet.begin(), yearSet.end());
    std::sort(years.begin(), years.end(), std::greater<>());
    QStringList tracks(trackSet.begin(), trackSet.end());
    // An empty track text would give a choice with the same empty value as "alle".
    tracks.removeAll(QString());
    std::sort(tracks.begin(), tracks.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });

    const auto href = [](const QString& url) {
        return QStringLiteral("<a href=\"") + esc(url) + QStringLiteral("\">");
    };
    QString h;
    h += QStringLiteral("<h1>Rennarchiv</h1>\n");
    // An export has no server to answer the form.
    if (!links.isExport()) {
        h += QStringLiteral(
            "<form class=\"filter\" method=\"get\" action=\"/\"><label>Jahr <select name=\"jahr\">");
        h += options(years, filter.year, QStringLiteral("alle"));
        h += QStringLiteral("</select></label> <label>Bahn <select name=\"bahn\">");
        h += options(tracks, filter.track, QStringLiteral("alle"));
        h += QStringLiteral("</select></label> <button type=\"submit\">Filtern</button></form>\n");
    }
    h += QStringLiteral("<p class=\"links seasons\">") + href(links.page(u"fahrer")) +
         QStringLiteral("Alle Fahrer</a>");
    for (const QString& y : years) {
        // A season is a year of four digits from 1 on: a date of the year 0000 has none.
        bool ok = false;
        if (y.toInt(&ok) > 0 && ok && y.size() == 4)
            h += u' ' + href(links.page(QStringLiteral("wertung/") + y)) + QStringLiteral("Wertung ") +
                 esc(y) + QStringLiteral("</a>");
    }
    h += QStringLiteral("</p>\n");
    if (!tracks.isEmpty()) {
        h += QStringLiteral("<p class=\"links tracks\">Bahnen:");
        for (const QString& t : tracks)
            if (hasPage(t))
                h += u' ' + href(links.page(QStringLiteral("bahnen/") + links.segment(t))) + esc(t) +
                     QStringLiteral("</a>");
        h += QStringLiteral("</p>\n");
    }

    QString csv = links.file(u"archiv.csv");
    // The download takes the page's filter along; the year 2023 alone gives "?jahr=2023&bahn=",
    // whose empty part filters nothing. The query has to be on `csv` before spreadsheet() sees it,
    // which then joins its own part with "&".
    if (!links.isExport() && (!filter.year.isEmpty() || !filter.track.isEmpty()))
        csv += QStringLiteral("?jahr=") + percentEncoded(filter.year) + QStringLiteral("&bahn=") +
               percentEncoded(filter.track);
    h += tableHtml(archiveTable(archive, filter, links), csv, links.spreadsheet(csv));
    return page(QStringLiteral("Rennarchiv"), QStringLiteral("archive"), h, links);
}

} // namespace korax::web
