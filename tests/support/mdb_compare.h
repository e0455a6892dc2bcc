#pragma once

#include <QString>
#include <QtGlobal>

namespace korax::db {
class Database;
}

namespace korax::test {

struct MdbCompareStats {
    int tables = 0;
    qint64 rows = 0;
    qint64 values = 0;
    qint64 datesSkipped = 0;
    qint64 textsNormalised = 0; // compared in mdbtools' "?" form
};

// One table as our reader reads it against what mdb-export prints, value by value, with
// mdbtools' ways of printing normalised (8 and 16 significant digits, empty texts as Null,
// dates outside 1900..9998 not compared, "?" for characters it cannot convert). Rows compare
// in order, or as a multiset with anyOrder. Failures are test failures (at most five rows).
void compareWithMdbExport(db::Database& db, const QString& table, MdbCompareStats& stats,
                          bool anyOrder = false);

} // namespace korax::test
