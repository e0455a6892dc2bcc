#pragma once

#include "base/value.h"
#include "db/query.h"
#include "report/report_inputs.h"
#include "text/number_format.h"

#include <QStringView>

namespace korax::db {
class DataSource;
}

namespace korax::report {

class ReportWriter;

// The report's number patterns.
inline constexpr text::NumberPattern kUpTo3Decimals{"#.###"};
inline constexpr text::NumberPattern kLapTime{"#.#00"};
inline constexpr text::NumberPattern kTwoDecimals{"0.00"};
inline constexpr text::NumberPattern kThreeDecimals{"0.000"};

// What every section step gets: the open report, the window's values, the race id for the
// queries (bound by schema version) and the two data sources.
struct SectionContext {
    const ReportInputs& in;
    ReportWriter& out;
    db::DataSource& dataKorax;  // the section's own walk
    db::DataSource& dataKorax1; // lookups and nested queries during that walk
    qint32 raceId = 0;
    int koraxVers = 2; // the schema version of the file

    // The race id as a filter value: a number under schema version 2, " 17" under version 1.
    base::Value raceKey() const;
    // Any number bound to a key column under the schema version.
    base::Value keyOf(qint32 number) const;
};

// Frame (head, race header, closing lines).
void writeHead(ReportWriter& out);
void writeRaceHeader(const SectionContext& ctx);
void writeClosing(ReportWriter& out);

// Qualifikation and Wertung.
void writeQualifikation(const SectionContext& ctx);
void writeWertung(const SectionContext& ctx);

// Top 20 Statistiken.
void writeTop20(const SectionContext& ctx);

// Bahn Bestzeiten and lap columns.
void writeBahnBestzeiten(const SectionContext& ctx);

// Stintübersicht, Spurübersicht, Fahrerübersicht.
enum class Overview { Stint, Spur, Fahrer };
void writeOverview(const SectionContext& ctx, Overview which);

// Stint Details.
void writeStintDetails(const SectionContext& ctx);

// The last character of a lap number in its plain form, which decides where a grid row of
// laps opens and closes; none for a lap without number.
QChar lapNumberLastChar(const base::Value& runde, QChar separator);

// The stints of the race in the order of the given overview; the stint details walk the order
// of the Stintübersicht.
db::Query stintQuery(const SectionContext& ctx, Overview order);

} // namespace korax::report
