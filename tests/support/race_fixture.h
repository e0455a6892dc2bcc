#pragma once

#include "base/value.h"
#include "jetwrite/jet_writer.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QVector>
#include <initializer_list>
#include <memory>
#include <vector>

namespace korax::test {

// A race database described in a few lines of C++ and written with our own Jet writer into a
// temporary folder that lives as long as the fixture:
//
//     RaceFixture f(2);
//     f.race(17, "Winterpokal", "24.12.2018", "14:30");
//     f.result(17, "Jörg Müller", 1, 120.5, 600.0).set("Auto", "Ferrari 312");
//     f.stintWithLaps(17, 1, 1, 2, "Jörg Müller", {5.12, 4.98, 9.40});
//     QString path = f.write();
//
// The five tables carry the column names the race program uses. Schema version 2 types every
// key column as long integer; version 1 makes RennenID of ergebnis, fahrerlaufergtab and
// zeittab and Durchgang, LaufNr and SpurNr of fahrerlaufergtab and zeittab text columns, into
// which numbers go in the blank-prefixed form (" 17"). Values are kept as given and converted
// to each column's type only by write(), so a test may retype, reorder, add or drop columns
// after adding rows (table()), and set any field to Null or to a raw text ("17" without the
// blank) to build the odd cases.
class RaceFixture {
public:
    struct Table {
        QString name;
        QVector<jetwrite::JetColumnSpec> columns;
        std::vector<QHash<QString, base::Value>> rows; // keyed by lower-case column name

        // The column with this name (without regard to case); fails the test when absent.
        jetwrite::JetColumnSpec& column(const QString& columnName);
        void removeColumn(const QString& columnName);
        // Moves the named columns, in this order, to the front.
        void reorder(const QStringList& firstColumns);
    };

    // One row of a table; setters chain and may follow the builder call at any time.
    class Row {
    public:
        Row& set(const QString& column, const base::Value& value);
        Row& set(const QString& column, int value) { return set(column, base::Value::int32(value)); }
        Row& set(const QString& column, double value) { return set(column, base::Value::real(value)); }
        Row& set(const QString& column, bool value) { return set(column, base::Value::boolean(value)); }
        Row& set(const QString& column, const QString& value) {
            return set(column, base::Value::text(value));
        }
        Row& set(const QString& column, const char* value) { return set(column, QString::fromUtf8(value)); }
        Row& setNull(const QString& column) { return set(column, base::Value::null()); }
        base::Value get(const QString& column) const;

    private:
        friend class RaceFixture;
        Row(RaceFixture* fixture, int table, std::size_t row) : f_(fixture), table_(table), row_(row) {}
        RaceFixture* f_;
        int table_;
        std::size_t row_;
    };

    explicit RaceFixture(int schemaVersion = 2);
    ~RaceFixture();
    RaceFixture(const RaceFixture&) = delete;
    RaceFixture& operator=(const RaceFixture&) = delete;

    int schemaVersion() const noexcept { return version_; }

    // rennen: BahnName "Clubbahn", RennTyp "Rennen", VorgabeDauer 5, Vorgabe "Minuten",
    // RennModus "Zeitrennen" unless set.
    Row race(int id, const QString& name, const QString& datum = QStringLiteral("24.12.2018"),
             const QString& uhrzeit = QStringLiteral("14:30"));
    // ergebnis: id counts up from 1; endplazierung defaults to the next place of that race,
    // every other number to 0, Auto to "".
    Row result(int rennenId, const QString& fahrer, int endplazierung = 0, double endrunden = 0,
               double endzeit = 0);
    // fahrerlaufergtab: laufergrnd, laufergzeit, bestzeit and bzinrnd default to 0.
    Row stint(int rennenId, int durchgang, int laufNr, int spurNr, const QString& fahrer,
              const QString& autoName = {});
    // zeittab
    Row lap(int rennenId, int durchgang, int laufNr, int spurNr, int runde, double rundenZeit,
            bool chaosrunde = false);
    // A stint and its laps, numbered from 1: laufergrnd is the lap count, laufergzeit the sum,
    // bestzeit the fastest lap and bzinrnd its number. Laps listed in chaos are chaos laps.
    Row stintWithLaps(int rennenId, int durchgang, int laufNr, int spurNr, const QString& fahrer,
                      std::initializer_list<double> rundenZeiten, std::initializer_list<int> chaos = {});
    // tblbahndaten: a track row, and the record of one lane on it (the row is made if absent).
    Row track(const QString& name);
    Row trackRecord(const QString& track, int spur, double zeit, const QString& datum, const QString& fahrer,
                    const QString& autoName);

    // Escape hatches: any table by name, new tables, rows of any table.
    Table& table(const QString& name);
    Table& addTable(const QString& name, const QVector<jetwrite::JetColumnSpec>& columns);
    Row row(const QString& table);

    // Writes every table and answers the file's path in the fixture's folder.
    QString write(const QString& fileName = QStringLiteral("trakondatv1.mdb"));
    QString folder() const;

private:
    int tableIndex(const QString& name) const;
    Row append(int table, std::initializer_list<std::pair<const char*, base::Value>> values);

    int version_;
    std::vector<Table> tables_;
    std::unique_ptr<QTemporaryDir> dir_;
    int nextResultId_ = 1;
};

// The blank-prefixed form in which the race program stores numbers in text columns: a blank
// before non-negative numbers (" 17", " 4.5"), the sign otherwise ("-3").
QString blankPrefixed(double number);

} // namespace korax::test
