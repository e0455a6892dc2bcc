/*
 * Writes the HTML for the best time of each lane on the race's track, followed by a grid of the
 * race's fastest laps. The track's rows are walked through dataKorax and the laps through
 * dataKorax1, each by setting a query, refreshing and looping to the end. The markup starts by
 * closing cells, rows and a table that were opened before the call, so the section depends on its
 * place in the report. The last digit of a lap's number decides where the grid's rows open and
 * close.
 */
#include "db/data_source.h"
#include "race/lane_count.h"
#include "race/schema.h"
#include "report/report_writer.h"
#include "report/sections.h"

namespace korax::report {

namespace {

namespace tblbahndaten = race::schema::tblbahndaten;
namespace zeittab = race::schema::zeittab;

} // namespace

// Whole numbers take a remainder, and everything else goes through the formatted text: 17 gives
// '7' by arithmetic, while 2.5 gives '5' because its text ends there.
QChar lapNumberLastChar(const base::Value& runde, QChar separator) {
    // Whole numbers are the common case; their last digit needs no text.
    if (runde.isInteger() && runde.kind() != base::Value::Kind::Bool) {
        const std::int64_t n = runde.integer();
        // The sign is dropped after the remainder, not before: -17 % 10 is -7, which gives '7'.
        // Negating n first would overflow for the smallest 64-bit value.
        return QChar(u'0' + int(n < 0 ? -(n % 10) : n % 10));
    }
    const QString text = text::formatGeneral(runde, separator);
    // An empty text gives the null character. It equals none of the digits tested in the lap grid,
    // so such a lap neither opens nor closes a row.
    return text.isEmpty() ? QChar() : text.back();
}

void writeBahnBestzeiten(const SectionContext& ctx) {
    ReportWriter& out = ctx.out;
    db::DataSource& ds = ctx.dataKorax;
    const ReportInputs& in = ctx.in;

    out.line(u"</td></tr></table>");
    out.line(u"</td></tr>");
    out.line(u"<tr><td><div style=text-align:center>");
    out.line(u"<table cellpadding=0; cellspacing=0; width=100%>");
    out.lit(u"<tr><th colspan= 7 ><b>").text(in.strecke).end(u" Bahn Bestzeiten</b></th></tr>");

    ds.setRecordSource(
        db::Query::from(tblbahndaten::table).where(tblbahndaten::name, base::Value::text(in.strecke)));
    ds.refresh();

    out.line(u"<tr>");
    out.line(u"<td><b>Spur</b></td>");
    out.line(u"<td><b>Zeit</b></td>");
    out.line(u"<td><b>Datum</b></td>");
    out.line(u"<td><b>Fahrer</b></td>");
    out.line(u"<td><b>Auto</b></td>");
    out.line(u"</tr>");

    const double lanes = race::laneCount(in.txtSpuren);
    for (; !ds.eof(); ds.moveNext()) {
        for (int k = 1; k <= tblbahndaten::laneCount; ++k) {
            // The lane count is a double, and a lane is shown once the count exceeds the number
            // before it: 6 shows lanes 1 to 6, and 2.5 shows 1 to 3, since 2.5 > 2. The loop's
            // bound keeps k within the lane columns the track table has.
            if (!(lanes > k - 1))
                continue;
            out.line(u"<tr>    ");
            out.lit(u"<td>").integer(k).end(u"</td>");
            out.lit(u"<td>").plain(ds.field(tblbahndaten::bestZeitSpur(k))).end(u"</td>");
            out.lit(u"<td>").plain(ds.field(tblbahndaten::bestZeitDatumSpur(k))).end(u"-</td>");
            out.lit(u"<td>").plain(ds.field(tblbahndaten::bestZeitFahrerSpur(k))).end(u"</td>");
            out.lit(u"<td>").plain(ds.field(tblbahndaten::bestZeitAutoSpur(k))).end(u"</td>");
            out.line(u"</tr>");
        }
    }

    db::DataSource& laps = ctx.dataKorax1;
    laps.setRecordSource(db::Query::from(zeittab::table)
                             .where(zeittab::rennenId, ctx.raceKey())
                             .orderedBy({zeittab::rundenZeit})
                             .first(20));
    laps.refresh();

    out.line(u"<table>");
    out.line(u"<tr>");
    for (int i = 0; i < 5; ++i) {
        out.line(u"<td><b>Runde</b></td>");
        out.line(u"<td><b>Zeit</b></td>");
    }
    out.line(u"</tr>");
    out.line(u"<tr>");
    // Every row returned is written, also those that tie with the 20th.
    for (; !laps.eof(); laps.moveNext()) {
        const base::Value runde = laps.field(zeittab::runde);
        const QChar d = lapNumberLastChar(runde, out.separator());
        if (d == u'1' || d == u'6')
            out.line(u"<tr>");
        out.lit(u"<td>").plain(runde).end(u"</td>");
        out.lit(u"<td>").number(laps.field(zeittab::rundenZeit), kThreeDecimals).end(u"</td>");
        if (d == u'0' || d == u'5')
            out.line(u"</tr>");
    }
    out.line(u"</tr></table><br>");
    out.line(u"</table><br><br>");
    out.line(u"</div></td></tr>");
}

} // namespace korax::report
