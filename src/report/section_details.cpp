#include "base/number_text.h"
#include "db/data_source.h"
#include "db/result_columns.h"
#include "race/schema.h"
#include "report/report_writer.h"
#include "report/sections.h"

namespace korax::report {

namespace {

namespace fahrerlaufergtab = race::schema::fahrerlaufergtab;
namespace zeittab = race::schema::zeittab;

// A stint's run or lane turned into a number first, as the lap query binds it: a number as it
// is, a text by its leading number (" 2" is 2).
std::optional<double> readAsNumber(const base::Value& v) {
    if (v.isNull())
        return std::nullopt;
    return race::keyNumber(v);
}

// Schema version 1 compares the key columns as text, in the blank-prefixed form (" 2").
base::Value numberKey(const SectionContext& ctx, const base::Value& v) {
    const std::optional<double> n = readAsNumber(v);
    if (!n)
        return {};
    if (ctx.koraxVers == 2)
        return v.isNumber() ? v : base::Value::real(*n);
    return base::Value::text((*n >= 0 ? QStringLiteral(" ") : QString()) + base::plainNumberText(*n));
}

db::Query lapQuery(const SectionContext& ctx, const db::DataSource& stint) {
    const base::Value durchgang = stint.field(fahrerlaufergtab::durchgang);
    return db::Query::from(zeittab::table)
        .where(zeittab::rennenId, ctx.raceKey())
        .where(zeittab::laufNr, numberKey(ctx, stint.field(fahrerlaufergtab::laufNr)))
        .where(zeittab::spurNr, numberKey(ctx, stint.field(fahrerlaufergtab::spurNr)))
        // The heat goes in unchanged under version 1, as text the row gave it.
        .where(zeittab::durchgang, ctx.koraxVers == 2 ? numberKey(ctx, durchgang) : durchgang)
        .orderedBy({zeittab::runde});
}

} // namespace

void writeStintDetails(const SectionContext& ctx) {
    ReportWriter& out = ctx.out;
    db::DataSource& ds = ctx.dataKorax;
    db::DataSource& laps = ctx.dataKorax1;

    // These two lines close the table that the last overview left open.
    out.line(u"<tr> </tr>");
    out.line(u"<tr><th colspan=13><div style=\"font-size:12pt; font-weight:bold; "
             u"text-align:center\">Stint Details</div></th></tr></table>");

    ds.setRecordSource(stintQuery(ctx, Overview::Stint));
    ds.refresh();
    for (; !ds.eof(); ds.moveNext()) {
        laps.setRecordSource(lapQuery(ctx, ds));
        laps.refresh();

        out.line(u"<table cellpadding=1; cellspacing=1; width=100%>");
        out.line(
            u"<tr><th><b>Fahrer</b></th><th><b>DG</b></th><th><b>Lauf</b></th><th><b>Spur</b></th></tr>");
        out.line(u"<tr>");
        out.lit(u"<td>").plain(ds.field(fahrerlaufergtab::fahrer)).end(u"</td>");
        out.lit(u"<td>").plain(ds.field(fahrerlaufergtab::durchgang)).end(u"</td>");
        out.lit(u"<td>").plain(ds.field(fahrerlaufergtab::laufNr)).end(u"</td>");
        out.lit(u"<td>").plain(ds.field(fahrerlaufergtab::spurNr)).end(u"</td>");
        out.line(u"</tr>");
        out.line(u"<tr>");
        for (int i = 0; i < 10; ++i) {
            out.line(u"<td><b>Runde</b></td>");
            out.line(u"<td><b>Zeit</b></td>");
        }
        out.line(u"</tr>");
        enum { Runde, RundenZeit };
        const db::ResultColumns columns(laps, {zeittab::runde, zeittab::rundenZeit});
        for (; !laps.eof(); laps.moveNext()) {
            const base::Value runde = columns.value(Runde);
            const QChar d = lapNumberLastChar(runde, out.separator());
            if (d == u'1')
                out.line(u"<tr>");
            out.lit(u"<td>").plain(runde).end(u"</td>");
            out.lit(u"<td>").number(columns.value(RundenZeit), kThreeDecimals).end(u"</td>");
            if (d == u'0')
                out.line(u"</tr>");
        }
        out.line(u"</tr></table>");
    }
}

} // namespace korax::report
