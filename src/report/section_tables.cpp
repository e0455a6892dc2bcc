/*
 * Writes the qualifying result and the final standings as two tables side by side, both read from
 * Ergebnis for the selected race but sorted by different placings. writeQualifikation fills a cell
 * that is already open. writeWertung closes that cell and opens the next one in the same row, so
 * it has to come second, and it leaves its own cell open. Both use dataKorax, and each sets its
 * own query before reading.
 */
#include "db/data_source.h"
#include "report/report_writer.h"
#include "report/sections.h"

namespace korax::report {

void writeQualifikation(const SectionContext& ctx) {
    ReportWriter& out = ctx.out;
    db::DataSource& ds = ctx.dataKorax;
    out.line(u"   <table cellpadding=1; cellspacing=1; width=100%>");
    out.line(u"   <tr><th colspan=9><div style=\"font-size:12pt; font-weight:bold; "
             u"text-align:center\">Qualifikation</div></th></tr>");
    out.line(
        u"   <tr><td><b>Platz</b></td><td><b>Fahrer</b></td><td><b>Auto</b></td><td><b>Zeit</b></td></tr>");

    // The database does the sorting. The placing is printed as stored and not counted here, so
    // equal or absent placings appear just as the rows hold them.
    ds.setRecordSource(db::Query::from(QStringLiteral("Ergebnis"))
                           .where(QStringLiteral("rennenid"), ctx.raceKey())
                           .orderedBy({QStringLiteral("qualiplazierung")}));
    ds.refresh();
    for (; !ds.eof(); ds.moveNext()) {
        out.line(u"   <tr>");
        out.lit(u"    <td>").plain(ds.field(u"qualiplazierung")).end(u"</td>");
        out.lit(u"    <td>").plain(ds.field(u"Fahrer")).end(u"</td>");
        // The hyphen is a fixed part of the cell, so a Null car still leaves "-" in it.
        out.lit(u"    <td>").plain(ds.field(u"Auto")).end(u"-</td>");
        out.lit(u"    <td>").number(ds.field(u"qualizeit"), kUpTo3Decimals).end(u"</td>");
        out.line(u"   </tr>");
    }
    out.line(u"  </table>");
}

void writeWertung(const SectionContext& ctx) {
    ReportWriter& out = ctx.out;
    db::DataSource& ds = ctx.dataKorax;
    // Ends the cell that holds the qualifying table and starts the one to its right.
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

    ds.setRecordSource(db::Query::from(QStringLiteral("Ergebnis"))
                           .where(QStringLiteral("rennenid"), ctx.raceKey())
                           .orderedBy({QStringLiteral("endplazierung")}));
    ds.refresh();
    // A race without result rows still gets the title and the column headings, as the loop body
    // then never runs.
    for (; !ds.eof(); ds.moveNext()) {
        out.line(u"   <tr>    ");
        out.lit(u"    <td>").plain(ds.field(u"endplazierung")).end(u"</td>");
        out.lit(u"    <td>").plain(ds.field(u"Fahrer")).end(u"</td>");
        out.lit(u"    <td>").plain(ds.field(u"Auto")).end(u"-</td>");
        out.lit(u"    <td>").number(ds.field(u"endrunden"), kTwoDecimals).end(u"</td>");
        out.lit(u"    <td>").number(ds.field(u"endzeit"), kTwoDecimals).end(u"</td>");
        // The field names here contain umlauts and have to match the column names, so the source
        // file's encoding matters.
        out.lit(u"    <td>").number(ds.field(u"rückrnderster"), kTwoDecimals).end(u"</td>");
        out.lit(u"    <td>").number(ds.field(u"rückrndnächster"), kTwoDecimals).end(u"</td>");
        out.line(u"   </tr>");
    }
    out.line(u"  </table>");
}

} // namespace korax::report
