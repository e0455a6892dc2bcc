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
//
// mdbtools is a Linux program, out of reach of the Windows build under wine. So the Linux
// build's tests keep every answer in a folder (KORAX_MDBTOOLS_ANSWERS, by default one of the
// build), filed under the test, the arguments and how often the test asked the same; the Windows
// build's tests, given that folder, take the answer from there instead of running the program.
// They thereby compare their decoding of the file that the same test steps made with what
// mdbtools read of the Linux build's: a question the Linux run did not ask fails the test.

// Whether the oracle can be asked: the programs installed, or on Windows their answers there.
bool mdbToolsAvailable();

// Whether mdbtools reads the files of this very run. Where its answers are the Linux run's, a
// test leaves out what the clock or the moment of a stop decided (a simulated race's start).
bool mdbToolsReadThisRun();

// What the mdbtools program printed for these arguments (run, or from the kept answers).
QByteArray mdbTool(const QString& program, const QStringList& args);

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
