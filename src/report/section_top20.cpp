/*
 * Writes the lists of the race's fastest laps: one over all lanes, then one for each lane, set
 * side by side as cells of a single table row. The lists share the query built by fastestLaps,
 * which the lane lists narrow by one more condition. dataKorax walks the laps, while dataKorax1
 * looks up the driver of each lap, so the lookup does not disturb the walk. The minimum lap time
 * and the lane count come from the report's inputs.
 */
#include "base/db_error.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "db/data_source.h"
#include "race/lane_count.h"
#include "race/schema.h"
#include "race/stint_lookups.h"
#include "report/report_writer.h"
#include "report/sections.h"

namespace korax::report {

namespace {

namespace zeittab = race::schema::zeittab;

// Used both as the query's row limit and as the loops' bound, so the two stay in step.
constexpr int kTop = 20;

// A lap row is matched to its driver through the stint it belongs to: race, run, lane and heat
// together. The source must stand on a row when this is called.
race::StintKey lapStintKey(const db::DataSource& ds) {
    return race::StintKey{ds.field(zeittab::rennenId), ds.field(zeittab::laufNr), ds.field(zeittab::spurNr),
                          ds.field(zeittab::durchgang)};
}

// The lower bound is strict: with a minimum of 5.0, a lap of exactly 5.0 is left out and one of
// 5.001 is listed. Ascending order by time makes the first rows the fastest.
db::Query fastestLaps(const SectionContext& ctx, double minZeit) {
    db::Query q = db::Query::from(zeittab::table);
    q.where(zeittab::rennenId, ctx.raceKey())
        .whereGreater(zeittab::rundenZeit, base::Value::real(minZeit))
        .orderedBy({zeittab::rundenZeit})
        .first(kTop);
    return q;
}

} // namespace

void writeTop20(const SectionContext& ctx) {
    ReportWriter& out = ctx.out;
    db::DataSource& ds = ctx.dataKorax;
    const ReportInputs& in = ctx.in;

    out.line(u"  </tr></table></td></tr><tr><td>");
    out.line(u"  <table cellpadding=1 cellspacing=1 Width=100%><tr><th colspan=6>");
    out.line(u"   <div style=\"font-size:12pt; font-weight:bold; text-align:center\">Top 20 "
             u"Statistiken</div></th></tr>");
    out.line(u"   <tr><td valign=top><table cellpadding=1 cellspacing=1 Width=100%>");
    out.line(u"   <tr><th colspan=4>Alle</th></tr>");
    out.line(
        u"   <tr><td><b>Fahrer</b></td><td><b>Zeit</b></td><td><b>Runde</b></td><td><b>Spur</b></td></tr>");

    // Parsed once for all the lists. An input that is no number ends the section with an error
    // that quotes it, before any query runs.
    const std::optional<double> minZeit = base::parseNumber(in.txtMinZeit);
    if (!minZeit)
        throw base::DbError(QStringLiteral("Die minimale Rundenzeit „%1“ ist keine Zahl.")
                                .arg(base::forMessage(in.txtMinZeit)));

    ds.setRecordSource(fastestLaps(ctx, *minZeit));
    ds.refresh();
    // The engine may return more rows when laps tie with the 20th; only the first 20 are listed.
    for (int i = 0; !ds.eof() && i < kTop; ds.moveNext(), ++i) {
        const QString fahrer = race::GetFahrer(ctx.dataKorax1, lapStintKey(ds));
        out.lit(u"   <tr><td>")
            .text(fahrer)
            .lit(u"</td><td>")
            .number(ds.field(zeittab::rundenZeit), kLapTime)
            .lit(u"</td><td>")
            .plain(ds.field(zeittab::runde))
            .lit(u"</td><td>")
            .plain(ds.field(zeittab::spurNr))
            .end(u"</td></tr>");
    }
    out.line(u"</table></td>");

    const int lanes = race::walkableLanes(race::laneCount(in.txtSpuren), in.txtSpuren);
    for (int n = 1; n <= lanes; ++n) {
        out.line(u"<td valign=top><table cellpadding=1 cellspacing=1 Width=100%>");
        out.lit(u"<tr><th colspan=4><div Style=background-color:")
            .lit(n <= 8 ? QStringView(in.farben[n - 1]) : QStringView(u"#FFFFFF"))
            .lit(u";>Spur ")
            .integer(n)
            .end(u"</div></th></tr>");
        out.line(u"<tr><td><b>Fahrer</b></td><td><b>Zeit</b></td><td><b>Runde</b></td></tr>");

        // A new query is built for every lane, because the previous one was moved into the data
        // source and carried that lane's condition. The condition is added before the query runs,
        // so each list holds the lane's own fastest laps and not its share of the overall list.
        db::Query q = fastestLaps(ctx, *minZeit);
        q.where(zeittab::spurNr, ctx.keyOf(n));
        ds.setRecordSource(std::move(q));
        ds.refresh();
        for (int i = 0; !ds.eof() && i < kTop; ds.moveNext(), ++i) {
            const QString fahrer = race::GetFahrer(ctx.dataKorax1, lapStintKey(ds));
            out.lit(u"<tr><td>")
                .text(fahrer)
                .lit(u"</td><td>")
                .number(ds.field(zeittab::rundenZeit), kLapTime)
                .lit(u"</td><td>")
                .plain(ds.field(zeittab::runde))
                .end(u"</td></tr>");
        }
        out.line(u"</table></td>");
    }
    out.line(u"</tr></table>");
}

} // namespace korax::report
