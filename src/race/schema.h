#pragma once

#include "base/value.h"
#include "jet/table_def.h"

#include <QString>

namespace korax::db {
class Database;
}

namespace korax::race {

// Names of the race database's tables and columns, spelled as the race program's own
// look-ups spell them. The engine matches them without regard to case.
namespace schema {

namespace rennen {
inline const QString table = QStringLiteral("rennen");
inline const QString id = QStringLiteral("ID");
inline const QString name = QStringLiteral("Name");
inline const QString datum = QStringLiteral("Datum");
inline const QString uhrzeit = QStringLiteral("Uhrzeit");
inline const QString bahnName = QStringLiteral("BahnName");
inline const QString rennTyp = QStringLiteral("RennTyp");
inline const QString vorgabeDauer = QStringLiteral("VorgabeDauer");
inline const QString vorgabe = QStringLiteral("Vorgabe");
inline const QString rennModus = QStringLiteral("RennModus");
} // namespace rennen

namespace ergebnis {
inline const QString table = QStringLiteral("ergebnis");
inline const QString id = QStringLiteral("id");
inline const QString rennenId = QStringLiteral("RennenID");
inline const QString fahrer = QStringLiteral("Fahrer");
inline const QString autoName = QStringLiteral("Auto");
inline const QString endplazierung = QStringLiteral("endplazierung");
inline const QString endrunden = QStringLiteral("endrunden");
inline const QString endzeit = QStringLiteral("endzeit");
inline const QString rueckRndErster = QStringLiteral("rückrnderster");
inline const QString rueckRndNaechster = QStringLiteral("rückrndnächster");
inline const QString qualizeit = QStringLiteral("qualizeit");
inline const QString qualirunden = QStringLiteral("qualirunden");
inline const QString qualiplazierung = QStringLiteral("qualiplazierung");
inline const QString qualityp = QStringLiteral("qualityp");
} // namespace ergebnis

namespace fahrerlaufergtab {
inline const QString table = QStringLiteral("fahrerlaufergtab");
inline const QString rennenId = QStringLiteral("RennenID");
inline const QString durchgang = QStringLiteral("Durchgang");
inline const QString laufNr = QStringLiteral("LaufNr");
inline const QString spurNr = QStringLiteral("SpurNr");
inline const QString fahrer = QStringLiteral("Fahrer");
inline const QString autoName = QStringLiteral("Auto");
inline const QString laufergrnd = QStringLiteral("laufergrnd");
inline const QString laufergzeit = QStringLiteral("laufergzeit");
inline const QString bzinrnd = QStringLiteral("bzinrnd");
inline const QString bestzeit = QStringLiteral("bestzeit");
} // namespace fahrerlaufergtab

namespace zeittab {
inline const QString table = QStringLiteral("zeittab");
inline const QString rennenId = QStringLiteral("RennenID");
inline const QString durchgang = QStringLiteral("Durchgang");
inline const QString laufNr = QStringLiteral("LaufNr");
inline const QString spurNr = QStringLiteral("SpurNr");
inline const QString runde = QStringLiteral("Runde");
inline const QString rundenZeit = QStringLiteral("RundenZeit");
inline const QString chaosrunde = QStringLiteral("chaosrunde");
} // namespace zeittab

namespace tblbahndaten {
inline const QString table = QStringLiteral("tblbahndaten");
inline const QString name = QStringLiteral("name");
inline constexpr int laneCount = 8;
// Lane 1 to 8: "BestZeitSpur3" and so on.
QString bestZeitSpur(int lane);
QString bestZeitDatumSpur(int lane);
QString bestZeitFahrerSpur(int lane);
QString bestZeitAutoSpur(int lane);
} // namespace tblbahndaten

} // namespace schema

// The type of a column as the table definition gives it. Throws DbError naming the table or
// column when either is missing.
jet::ColumnType columnType(db::Database& db, const QString& table, const QString& column);

// The schema version (KoraxVers): 2 when RennenID of Ergebnis is a long integer, 1 for any
// other type. Throws DbError when the table or column is missing.
qint16 detectKoraxVers(db::Database& db);

// A number bound to a key column: a number under version 2; under version 1 the text that the
// race program's key columns hold, a blank and the digits (" 17"), or the sign and the digits
// for a negative number ("-3").
base::Value keyValue(int koraxVers, qint64 n);

// A key column's value read as a number, whichever version stored it: a text by its leading
// number (" 17" is 17, read with "." as typed numbers are), anything else as its number; Null
// is 0.
double keyNumber(const base::Value& v);

} // namespace korax::race
