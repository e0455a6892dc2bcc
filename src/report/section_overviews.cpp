#include "base/number_text.h"
#include "db/data_source.h"
#include "race/schema.h"
#include "race/stint_lookups.h"
#include "report/report_writer.h"
#include "report/sections.h"

#include <cmath>
#include <optional>

namespace korax::report {

namespace {

namespace fahrerlaufergtab = race::schema::fahrerlaufergtab;

constexpr QStringView kHeader =
    u"<tr><th><b>Fahrer</b></th><th><b>Auto</b></th><th><b>DG</b></th><th><b>Lauf</b></th>"
    u"<th><b>Spur</b></th><th><b>Runden</b></th><th><b>Zeit</b></th><th><b>Schnitt</b></th>"
    u"<th><b>Anomalie</b></th><th><b>Schnellste</b></th><th><b>Zeit</b></th></tr>";

QStringView titleLine(Overview which) {
    switch (which) {
    case Overview::Stint:
        return u"<tr><th colspan=13><div style=\"font-size:12pt; font-weight:bold; "
               u"text-align:center\">Stintübersicht</div></th></tr>";
    case Overview::Spur:
        return u"<tr><th colspan=13><div style=\"font-size:12pt; font-weight:bold; "
               u"text-align:center\">Spurübersicht</div></th></tr>";
    case Overview::Fahrer:
        break;
    }
    return u"<tr><th colspan=13><div style=\"font-size:12pt; font-weight:bold; "
           u"text-align:center\">Fahrerübersicht</div></th></tr>";
}

// A number as the overview compares and divides it: a number as it is, a text (schema version
// 1 keeps run and lane as " 2") read as a number; none when there is no number.
std::optional<double> numberOf(const base::Value& v) {
    if (v.isNull())
        return std::nullopt;
    if (v.isText())
        return base::parseNumber(v.textValue());
    if (!v.isNumber())
        return std::nullopt;
    return v.toDouble();
}

bool isSingle(const base::Value& v) {
    return v.kind() == base::Value::Kind::Single;
}

// Driving time by laps; no value for a stint without laps. Two single-precision columns give
// a single-precision quotient, as their own arithmetic does, so it rounds on 7 digits.
base::Value schnitt(const base::Value& zeit, const base::Value& runden) {
    const std::optional<double> z = numberOf(zeit);
    const std::optional<double> r = numberOf(runden);
    if (!z || !r || *r == 0.0)
        return {};
    if (isSingle(zeit) && isSingle(runden))
        return base::Value::single(float(*z) / float(*r));
    return base::Value::real(*z / *r);
}

// The anomaly cell: count, "/", share of the stint's laps in percent (halves to the even
// neighbour), "%". Without laps there is no share, and the cell keeps only the count and "/%".
void appendAnomalie(ReportWriter& out, std::int64_t count, const base::Value& runden) {
    out.blankPrefixed(count).lit(u"/");
    const std::optional<double> r = numberOf(runden);
    if (r && *r != 0.0) {
        const double share =
            isSingle(runden) ? double(float(count) * 100.0f / float(*r)) : double(count) * 100.0 / *r;
        const double p = std::nearbyint(share);
        if (std::isfinite(p) && std::fabs(p) < 9.0e18)
            out.blankPrefixed(std::int64_t(p));
    }
    out.lit(u"%");
}

// Where the header line is repeated: before a group key greater than every one above it in
// the table. Runs and lanes start from 1; drivers from the empty text, and the first driver
// never gets a repeated header. Drivers compare by character code, case-sensitively.
class GroupMarker {
public:
    explicit GroupMarker(Overview which) : which_(which) {}

    bool repeatHeader(const db::DataSource& ds) {
        switch (which_) {
        case Overview::Stint:
            return numeric(ds.field(fahrerlaufergtab::laufNr));
        case Overview::Spur:
            return numeric(ds.field(fahrerlaufergtab::spurNr));
        case Overview::Fahrer:
            break;
        }
        const base::Value fahrer = ds.field(fahrerlaufergtab::fahrer);
        if (fahrer.isNull())
            return false;
        QString key = fahrer.isText() ? fahrer.textValue() : text::formatGeneral(fahrer, QLatin1Char('.'));
        if (QStringView(key).compare(text_, Qt::CaseSensitive) <= 0)
            return false;
        const bool repeat = !text_.isEmpty();
        text_ = std::move(key);
        return repeat;
    }

private:
    bool numeric(const base::Value& v) {
        const std::optional<double> key = numberOf(v);
        if (!key || !(*key > number_))
            return false;
        number_ = *key;
        return true;
    }

    Overview which_;
    double number_ = 1;
    QString text_;
};

} // namespace

db::Query stintQuery(const SectionContext& ctx, Overview order) {
    QStringList columns;
    switch (order) {
    case Overview::Stint:
        columns = {fahrerlaufergtab::durchgang, fahrerlaufergtab::laufNr, fahrerlaufergtab::fahrer,
                   fahrerlaufergtab::spurNr};
        break;
    case Overview::Spur:
        columns = {fahrerlaufergtab::durchgang, fahrerlaufergtab::spurNr, fahrerlaufergtab::fahrer};
        break;
    case Overview::Fahrer:
        columns = {fahrerlaufergtab::durchgang, fahrerlaufergtab::fahrer, fahrerlaufergtab::spurNr};
        break;
    }
    return db::Query::from(fahrerlaufergtab::table)
        .where(fahrerlaufergtab::rennenId, ctx.raceKey())
        .orderedBy(std::move(columns));
}

void writeOverview(const SectionContext& ctx, Overview which) {
    ReportWriter& out = ctx.out;
    db::DataSource& ds = ctx.dataKorax;

    out.line(u"<table cellpadding=1; cellspacing=1; width=100%>");
    out.line(titleLine(which));
    out.line(kHeader);

    GroupMarker marker(which);
    ds.setRecordSource(stintQuery(ctx, which));
    ds.refresh();
    for (; !ds.eof(); ds.moveNext()) {
        if (marker.repeatHeader(ds))
            out.line(kHeader);

        const race::StintKey key{ds.field(fahrerlaufergtab::rennenId), ds.field(fahrerlaufergtab::laufNr),
                                 ds.field(fahrerlaufergtab::spurNr), ds.field(fahrerlaufergtab::durchgang)};
        const base::Value runden = ds.field(fahrerlaufergtab::laufergrnd);
        const base::Value zeit = ds.field(fahrerlaufergtab::laufergzeit);

        out.line(u"<tr>");
        out.lit(u"<td>").plain(ds.field(fahrerlaufergtab::fahrer)).end(u"</td>");
        out.lit(u"<td>").plain(ds.field(fahrerlaufergtab::autoName)).end(u"-</td>");
        out.lit(u"<td>").plain(key.durchgang).end(u"</td>");
        out.lit(u"<td>").plain(key.laufNr).end(u"</td>");
        out.lit(u"<td>").plain(key.spurNr).end(u"</td>");
        out.lit(u"<td>").number(runden, kTwoDecimals).end(u"</td>");
        out.lit(u"<td>").number(zeit, kThreeDecimals).end(u"</td>");
        out.lit(u"<td>").number(schnitt(zeit, runden), kThreeDecimals).end(u"</td>");
        const std::int64_t anomalien = race::GetAnomalie(ctx.dataKorax1, key, ctx.in.txtAnomalie);
        out.lit(u"<td>");
        appendAnomalie(out, anomalien, runden);
        out.end(u"</td>");
        out.lit(u"<td>").plain(ds.field(fahrerlaufergtab::bzinrnd)).end(u"</td>");
        out.lit(u"<td>").number(ds.field(fahrerlaufergtab::bestzeit), kThreeDecimals).end(u"</td>");
        out.line(u"</tr>");
    }
}

} // namespace korax::report
