/*
 * Writes two result tables of one race, both read from the ergebnis table: the qualifying order
 * and the final standings. Each function prints its headings, points dataKorax at its own sorted
 * query, and turns every row into one table row. Both use the same data source, so a second query
 * replaces the first and one walk has to be over before the next begins. A race without rows
 * leaves a table with headings only.
 */
#include "db/data_source.h"
#include "race/schema.h"
#include "report/report_writer.h"
#include "report/sections.h"

namespace korax::report {

namespace {

namespace ergebnis = race::schema::ergebnis;

} // namespace

void writeQualifikation(const SectionContext& ctx) {
    ReportWriter& out = ctx.out;
    db::DataSource& ds = ctx.dataKorax;
    out.line(u"   <table cellpadding=1; cellspacing=1; width=100%>");
    out.line(u"   <tr><th colspan=9><div style=\"font-size:12pt; font-weight:bold; "
             u"text-align:center\">Qualifikation</div></th></tr>");
    out.line(
        u"   <tr><td><b>Platz</b></td><td><b>Fahrer</b></td><td><b>Auto</b></td><td><b>Zeit</b></td></tr>");

    // Sorting by the stored placement gives the order of the list; places are printed as read and
    // not counted here, so equal or skipped places appear as they are stored.
    ds.setRecordSource(db::Query::from(ergebnis::table)
                           .where(ergebnis::rennenId, ctx.raceKey())
                           .orderedBy({ergebnis::qualiplazierung}));
    ds.refresh();
    for (; !ds.eof(); ds.moveNext()) {
        out.line(u"   <tr>");
        out.lit(u"    <td>").plain(ds.field(ergebnis::qualiplazierung)).end(u"</td>");
        out.lit(u"    <td>").plain(ds.field(ergebnis::fahrer)).end(u"</td>");
        out.lit(u"    <td>").plain(ds.field(ergebnis::autoName)).end(u"-</td>");
        // The pattern's decimals are optional here, unlike the fixed two decimals of the times in
        // the standings: 7.25 needs no padding to three digits.
        out.lit(u"    <td>").number(ds.field(ergebnis::qualizeit), kUpTo3Decimals).end(u"</td>");
        out.line(u"   </tr>");
    }
    out.line(u"  </table>");
}

// Starts by ending the current table cell and opening another beside it, so it must be called
// while a cell of an outer layout row is open. The new cell is still open on return, and whatever
// is written next has to continue from there.
void writeWertung(const SectionContext& ctx) {
    ReportWriter& out = ctx.out;
    db::DataSource& ds = ctx.dataKorax;
    out.line(u"  </td><td valign=top>");
    out.line(u"   <table cellpadding=1; cellspacing=1; Width=100%>");
    out.line(u"   <tr><th colspan=9><div style=\"font-size:12pt; font-weight:bold; "
             u"text-align:center\">Wertung</div></th></tr>");
    out.line(u"   <tr>");
    out.line(u"    <td><b>Platz</b></td>");
    out.line(u"    <td><b>Fahrer</b></td>");
    out.line(u"    <td><b>Auto</b></td>");
    out.line(u"    <td><b>Runden</b></td>");
    out.line(u"    <td><b>Zeit</b></td>");
    out.line(u"    <td><b>Erster</b></td>");
    out.line(u"    <td><b>Nächster</b></td>");
    out.line(u"   </tr>");

    ds.setRecordSource(db::Query::from(ergebnis::table)
                           .where(ergebnis::rennenId, ctx.raceKey())
                           .orderedBy({ergebnis::endplazierung}));
    ds.refresh();
    for (; !ds.eof(); ds.moveNext()) {
        out.line(u"   <tr>    ");
        out.lit(u"    <td>").plain(ds.field(ergebnis::endplazierung)).end(u"</td>");
        out.lit(u"    <td>").plain(ds.field(ergebnis::fahrer)).end(u"</td>");
        // The hyphen is written after the name in every row, so the cell has content whatever the
        // name field holds.
        out.lit(u"    <td>").plain(ds.field(ergebnis::autoName)).end(u"-</td>");
        out.lit(u"    <td>").number(ds.field(ergebnis::endrunden), kTwoDecimals).end(u"</td>");
        out.lit(u"    <td>").number(ds.field(ergebnis::endzeit), kTwoDecimals).end(u"</td>");
        out.lit(u"    <td>").number(ds.field(ergebnis::rueckRndErster), kTwoDecimals).end(u"</td>");
        out.lit(u"    <td>").number(ds.field(ergebnis::rueckRndNaechster), kTwoDecimals).end(u"</td>");
        out.line(u"   </tr>");
    }
    out.line(u"  </table>");
}

} // namespace korax::report
