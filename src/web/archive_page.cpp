#include "web/html_page.h"
#include "web/pages.h"

#include "text/number_format.h"

#include <QSet>
#include <algorithm>

namespace korax::web {

namespace {

QString text(const db::Value& v) {
    return report::formatGeneral(v, QLatin1Char(','));
}

// The year of a date stored as DD.MM.YYYY.
QString yearOf(const browser::RaceRow& r) {
    return text(r.datum).mid(6, 4);
}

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

QByteArray archivePage(const ArchiveData& archive, const ArchiveFilter& filter) {
    QSet<QString> yearSet, trackSet;
    for (const browser::RaceRow& r : archive.races) {
        yearSet.insert(yearOf(r));
        trackSet.insert(text(r.bahnName));
    }
    QStringList years(yearSet.begin(), yearSet.end());
    std::sort(years.begin(), years.end(), std::greater<>());
    QStringList tracks(trackSet.begin(), trackSet.end());
    tracks.removeAll(QString());
    std::sort(tracks.begin(), tracks.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });

    QString h;
    h += QStringLiteral("<h1>Rennarchiv</h1>\n<form class=\"filter\" method=\"get\" action=\"/\"><label>Jahr <select name=\"jahr\">");
    h += options(years, filter.year, QStringLiteral("alle"));
    h += QStringLiteral("</select></label> <label>Bahn <select name=\"bahn\">");
    h += options(tracks, filter.track, QStringLiteral("alle"));
    h += QStringLiteral("</select></label> <button type=\"submit\">Filtern</button></form>\n");

    QString rows;
    int shown = 0;
    for (auto it = archive.races.crbegin(); it != archive.races.crend(); ++it) {
        const browser::RaceRow& r = *it;
        if (!filter.year.isEmpty() && yearOf(r) != filter.year)
            continue;
        if (!filter.track.isEmpty() && text(r.bahnName) != filter.track)
            continue;
        ++shown;
        const browser::RaceSummary s = archive.summaries.value(r.id);
        const QString link = QStringLiteral("/rennen/") + QString::number(r.id);
        rows += QStringLiteral("<tr><td>") + plainText(r.datum) + QStringLiteral("</td><td>") + plainText(r.uhrzeit) + QStringLiteral("</td><td><a href=\"") +
                link + QStringLiteral("\">") + (r.name.isNull() ? QStringLiteral("(ohne Namen)") : plainText(r.name)) +
                QStringLiteral("</a></td><td>") + plainText(r.bahnName) + QStringLiteral("</td><td>") + plainText(r.rennTyp) + QStringLiteral("</td><td>") +
                plainText(r.rennModus) + QStringLiteral("</td><td class=\"num\">") + QString::number(s.drivers) + QStringLiteral("</td><td>") +
                esc(s.winner) + QStringLiteral("</td></tr>\n");
    }
    if (shown == 0) {
        h += QStringLiteral("<p>Keine Rennen gefunden.</p>\n");
    } else {
        h += QStringLiteral("<div class=\"scroll\"><table class=\"races\"><thead><tr><th>Datum</th><th>Zeit</th><th>Name</th><th>Bahn</th><th>Typ</th><th>Modus</th><th class=\"num\">Fahrer</th><th>Sieger</th></tr></thead><tbody>\n");
        h += rows;
        h += QStringLiteral("</tbody></table></div>\n");
    }
    return page(QStringLiteral("Rennarchiv"), QStringLiteral("archive"), h);
}

} // namespace korax::web
