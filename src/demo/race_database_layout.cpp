/*
 * Builds the table and column lists that the generator hands to the writer, for one of two schema
 * versions. Small helpers turn a name and a type into a column spec, and the only version
 * difference is the type of the key columns. The order of tables and columns is a contract: the
 * generator addresses both by position, so an entry inserted in the middle shifts the numbers
 * after it.
 */
#include "demo/race_database_layout.h"

#include "base/db_error.h"

namespace korax::demo {

namespace {

// Names go through UTF-8 because some column names, such as rückrnderster, contain umlauts.
jetwrite::JetColumnSpec number(const char* name, jet::ColumnType type) {
    return {QString::fromUtf8(name), type, 0, true};
}
jetwrite::JetColumnSpec text(const char* name, int length = 50) {
    return {QString::fromUtf8(name), jet::ColumnType::Text, length, true};
}

} // namespace

std::vector<RaceTableLayout> raceDatabaseLayout(int schemaVersion) {
    // Checked first, because the flag below only tells version 1 from the rest and would treat a
    // version 3 as version 2.
    if (schemaVersion != 1 && schemaVersion != 2)
        throw base::DbError(QStringLiteral("Die Schemaversion %1 gibt es nicht.").arg(schemaVersion));
    using T = jet::ColumnType;
    const bool v1 = schemaVersion == 1;
    // Long integer in version 2, text of length 50 in version 1. The ID of rennen and the id of
    // ergebnis bypass it and are long integers in both.
    auto key = [&](const char* name) { return v1 ? text(name) : number(name, T::LongInteger); };

    std::vector<RaceTableLayout> tables;
    tables.push_back(
        {QStringLiteral("rennen"),
         {number("ID", T::LongInteger), text("Name", 255), text("Datum"), text("Uhrzeit"), text("BahnName"),
          text("RennTyp"), number("VorgabeDauer", T::LongInteger), text("Vorgabe"), text("RennModus")}});
    tables.push_back(
        {QStringLiteral("ergebnis"),
         {number("id", T::LongInteger), key("RennenID"), text("Fahrer"), text("Auto"),
          number("endplazierung", T::Integer), number("endrunden", T::Double), number("endzeit", T::Double),
          number("rückrnderster", T::Double), number("rückrndnächster", T::Double),
          number("qualizeit", T::Double), number("qualirunden", T::Integer),
          number("qualiplazierung", T::Integer), number("qualityp", T::Integer)}});
    tables.push_back({QStringLiteral("fahrerlaufergtab"),
                      {key("RennenID"), key("Durchgang"), key("LaufNr"), key("SpurNr"), text("Fahrer"),
                       text("Auto"), number("laufergrnd", T::Double), number("laufergzeit", T::Double),
                       number("bzinrnd", T::Integer), number("bestzeit", T::Double)}});
    tables.push_back(
        {QStringLiteral("zeittab"),
         {key("RennenID"), key("Durchgang"), key("LaufNr"), key("SpurNr"), number("Runde", T::LongInteger),
          number("RundenZeit", T::Double), number("chaosrunde", T::Boolean)}});
    // Columns are grouped by kind, not by lane: name is 0, the times are 1 to 8, the dates 9 to
    // 16, the drivers 17 to 24 and the cars 25 to 32.
    RaceTableLayout bahn{QStringLiteral("tblbahndaten"), {text("name")}};
    for (int spur = 1; spur <= 8; ++spur)
        bahn.columns.push_back({QStringLiteral("BestZeitSpur%1").arg(spur), T::Double, 0, true});
    for (const char* kind : {"BestZeitDatumSpur", "BestZeitFahrerSpur", "BestZeitAutoSpur"})
        for (int spur = 1; spur <= 8; ++spur)
            bahn.columns.push_back({QString::fromLatin1(kind) + QString::number(spur), T::Text, 50, true});
    tables.push_back(std::move(bahn));
    return tables;
}

} // namespace korax::demo
