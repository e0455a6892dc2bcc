#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace korax::test {

// The mdbtools programs are the oracle for the file format: what they read back from a file
// that our writer made is what any Jet reader will see. These helpers run them and record a
// test failure (not an exception) when a program fails.

bool mdbToolsAvailable();

// mdb-tables -1, with or without the system tables.
QStringList mdbTables(const QString& file, bool withSystemTables = false);

// The CREATE TABLE statement that mdb-schema prints for one table, without comments.
QString mdbSchema(const QString& file, const QString& table);

// A table as mdb-export reads it: every cell as mdbtools prints it (dates as
// "YYYY-MM-DD hh:mm:ss", yes/no as 0/1), a Null cell as nullopt.
struct MdbExport {
    QStringList header;
    std::vector<std::vector<std::optional<QString>>> rows;
};
MdbExport mdbExport(const QString& file, const QString& table);

// Streams the data rows of a very large table one by one without keeping them; answers the
// number of rows. Cells as in mdbExport, a Null cell as the text "<<NULL>>".
qint64 mdbExportEach(const QString& file, const QString& table,
                     const std::function<void(qint64 row, const QStringList& cells)>& visit);

} // namespace korax::test
