/*
 * Keeps a race database in memory as tables of column specs and rows, and turns it into a Jet file
 * on demand. Builders such as race() and lap() go through append(), which adds a row and fills it
 * with Row::set(); that checks the column name and stores the value as given. Nothing is converted
 * until write(), which passes each stored value whose column still exists through convert() and on
 * to the writer. A Row is a handle of table and row index into the fixture, so the fixture must
 * outlive it.
 */
#include "support/race_fixture.h"

#include "base/db_error.h"
#include "demo/race_database_layout.h"

#include <QDir>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace korax::test {

using base::Value;
using jet::ColumnType;
using jetwrite::JetColumnSpec;

namespace {

// Throws instead of recording a failed expectation, so a wrong call leaves the builder at once and
// callers that answer a reference need no fallback.
[[noreturn]] void misuse(const QString& what) {
    throw std::logic_error(what.toStdString());
}

// Rows are hashed by this form, so "RennenID" and "rennenid" reach the same entry. Code that looks
// into a row's hash directly must spell the name in lower case itself, as result() does.
QString key(const QString& column) {
    return column.toLower();
}

// "DD.MM.YYYY", "HH:MM[:SS]" or both, as the race program writes them, in OLE days.
std::optional<double> parseDateText(const QString& s) {
    const QString t = s.trimmed();
    // The date starts at day zero of the OLE count, so a time alone gives just the fraction of a
    // day: "14:30" becomes about 0.604. A date alone keeps midnight and gives a whole number.
    QDate date(1899, 12, 30);
    QTime time(0, 0);
    const QStringList parts = t.split(u' ', Qt::SkipEmptyParts);
    bool any = false;
    // Parts are told apart by their form, not their position, and one part that is neither a date
    // nor a time rejects the whole text.
    for (const QString& p : parts) {
        if (QDate d = QDate::fromString(p, QStringLiteral("dd.MM.yyyy")); d.isValid()) {
            date = d;
            any = true;
        } else if (QTime tm = QTime::fromString(p, p.size() > 5 ? QStringLiteral("HH:mm:ss")
                                                                : QStringLiteral("HH:mm"));
                   tm.isValid()) {
            time = tm;
            any = true;
        } else {
            return std::nullopt;
        }
    }
    // Empty or blank text has no parts. Without this check it would pass as day zero; this way
    // convert() reports it.
    if (!any)
        return std::nullopt;
    return jetwrite::toOleDays(date, time);
}

// Never returns, so the case groups in convert() that end with it do not fall through into the
// next one.
[[noreturn]] void badValue(const QString& table, const JetColumnSpec& c) {
    misuse(
        QStringLiteral("%1.%2: value does not fit the column type %3").arg(table, c.name).arg(int(c.type)));
}

// The value as the column's type will hold it; numbers go into text columns in the
// blank-prefixed form, texts into number columns as the numbers they spell.
Value convert(const Value& v, const JetColumnSpec& c, const QString& table) {
    // Null is let through ahead of the switch, so a field set to Null stays Null whatever the
    // column's type.
    if (v.isNull())
        return v;
    switch (c.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        if (v.isText())
            return v;
        if (v.isNumber())
            return Value::text(blankPrefixed(v.toDouble()));
        badValue(table, c);
    case ColumnType::Boolean:
        if (v.kind() == Value::Kind::Bool)
            return v;
        if (v.isNumber())
            return Value::boolean(v.toDouble() != 0);
        badValue(table, c);
    case ColumnType::DateTime:
        if (v.isText()) {
            if (auto days = parseDateText(v.textValue()))
                return Value::dateTime(*days);
            badValue(table, c);
        }
        // A value that is not text is taken as a day count already; only texts are parsed.
        return Value::dateTime(v.toDouble());
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::LongInteger:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::Currency: {
        double number = 0;
        if (v.isText()) {
            bool ok = false;
            // The C locale makes "4.5" read the same on every machine, and trimming lets the
            // blank-prefixed " 17" through as 17.
            number = QLocale::c().toDouble(v.textValue().trimmed(), &ok);
            if (!ok)
                badValue(table, c);
        } else if (v.isNumber()) {
            number = v.toDouble();
        } else {
            badValue(table, c);
        }
        if (c.type == ColumnType::Single || c.type == ColumnType::Double || c.type == ColumnType::Currency)
            return Value::real(number);
        // Whole-number columns get the nearest whole number, halves away from zero: 2.5 becomes 3
        // and -2.5 becomes -3.
        return Value::real(std::round(number));
    }
    default:
        return v;
    }
}

} // namespace

// Whole numbers below 1e15 go through qint64, which prints them without an exponent and turns
// negative zero into " 0". The rest get at most 15 significant digits, which hides binary noise:
// 0.1 + 0.2 becomes " 0.3".
QString blankPrefixed(double number) {
    QString digits = number == std::trunc(number) && std::fabs(number) < 1e15
                         ? QString::number(qint64(number))
                         : QString::number(number, 'g', 15);
    return number >= 0 ? QLatin1Char(' ') + digits : digits;
}

// ---------------------------------------------------------------------------------------------

JetColumnSpec& RaceFixture::Table::column(const QString& columnName) {
    for (JetColumnSpec& c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return c;
    misuse(QStringLiteral("table %1 has no column %2").arg(name, columnName));
}

void RaceFixture::Table::removeColumn(const QString& columnName) {
    const JetColumnSpec* c = &column(columnName);
    // The pointer difference is the column's index. It holds because column() walks the non-const
    // vector and so detaches it first, while constData() does not detach again: both pointers lie
    // in the same buffer.
    columns.removeAt(c - columns.constData());
}

// Each spec is copied before it is removed, and the columns not named keep their order behind: A,
// B, C with {C, A} becomes C, A, B. A name given twice fails, since the second lookup no longer
// finds it. Rows need no change, because they are keyed by name and not by position.
void RaceFixture::Table::reorder(const QStringList& firstColumns) {
    QVector<JetColumnSpec> front;
    for (const QString& n : firstColumns) {
        front.push_back(column(n));
        removeColumn(n);
    }
    columns = front + columns;
}

// Stores the value unconverted and replaces an earlier one, so a value that does not fit its
// column shows up only in write().
RaceFixture::Row& RaceFixture::Row::set(const QString& column, const Value& value) {
    Table& t = f_->tables_[std::size_t(table_)];
    t.column(column); // a typo in a test fails loudly
    t.rows[row_].insert(key(column), value);
    return *this;
}

// Does not check the name: a column that was never set reads as a default Value, which is Null.
Value RaceFixture::Row::get(const QString& column) const {
    return f_->tables_[std::size_t(table_)].rows[row_].value(key(column));
}

RaceFixture::RaceFixture(int schemaVersion) : version_(schemaVersion) {
    if (schemaVersion != 1 && schemaVersion != 2)
        misuse(QStringLiteral("schema version %1 does not exist").arg(schemaVersion));
    for (demo::RaceTableLayout& t : demo::raceDatabaseLayout(schemaVersion))
        tables_.push_back({std::move(t.name), std::move(t.columns), {}});
}

RaceFixture::~RaceFixture() = default;

int RaceFixture::tableIndex(const QString& name) const {
    for (std::size_t i = 0; i < tables_.size(); ++i)
        if (tables_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The reference points into a vector, so a later addTable() may invalidate it. Row handles survive
// that, as they hold indexes.
RaceFixture::Table& RaceFixture::table(const QString& name) {
    const int i = tableIndex(name);
    if (i < 0)
        misuse(QStringLiteral("no table %1").arg(name));
    return tables_[std::size_t(i)];
}

RaceFixture::Table& RaceFixture::addTable(const QString& name, const QVector<JetColumnSpec>& columns) {
    if (tableIndex(name) >= 0)
        misuse(QStringLiteral("table %1 exists").arg(name));
    tables_.push_back({name, columns, {}});
    return tables_.back();
}

RaceFixture::Row RaceFixture::row(const QString& name) {
    Table& t = table(name);
    t.rows.emplace_back();
    return Row(this, tableIndex(name), t.rows.size() - 1);
}

// Since set() checks every name, a test that drops or renames one of a builder's columns has to do
// so after its last call of that builder.
RaceFixture::Row RaceFixture::append(int table, std::initializer_list<std::pair<const char*, Value>> values) {
    Table& t = tables_[std::size_t(table)];
    t.rows.emplace_back();
    Row r(this, table, t.rows.size() - 1);
    for (const auto& [name, value] : values)
        r.set(QString::fromUtf8(name), value);
    return r;
}

// Datum and Uhrzeit go in as texts and are parsed only in write(), when their column is a DateTime
// one at that time. A malformed date therefore fails there, not here.
RaceFixture::Row RaceFixture::race(int id, const QString& name, const QString& datum,
                                   const QString& uhrzeit) {
    return append(tableIndex(QStringLiteral("rennen")),
                  {{"ID", Value::int32(id)},
                   {"Name", Value::text(name)},
                   {"Datum", Value::text(datum)},
                   {"Uhrzeit", Value::text(uhrzeit)},
                   {"BahnName", Value::text(QStringLiteral("Clubbahn"))},
                   {"RennTyp", Value::text(QStringLiteral("Rennen"))},
                   {"VorgabeDauer", Value::int32(5)},
                   {"Vorgabe", Value::text(QStringLiteral("Minuten"))},
                   {"RennModus", Value::text(QStringLiteral("Zeitrennen"))}});
}

RaceFixture::Row RaceFixture::result(int rennenId, const QString& fahrer, int endplazierung, double endrunden,
                                     double endzeit) {
    const int t = tableIndex(QStringLiteral("ergebnis"));
    // Zero stands for "next place", so it cannot be stored through this argument. The place is one
    // more than the number of rows the race has, not one more than its highest place: after a
    // single row with place 5 the next one gets 2.
    if (endplazierung == 0) {
        const auto& rows = tables_[std::size_t(t)].rows;
        endplazierung = 1 + int(std::count_if(rows.begin(), rows.end(), [&](const auto& r) {
                            return r.value(QStringLiteral("rennenid")).toDouble() == rennenId;
                        }));
    }
    const Value zero = Value::real(0);
    return append(t, {{"id", Value::int32(nextResultId_++)},
                      {"RennenID", Value::int32(rennenId)},
                      {"Fahrer", Value::text(fahrer)},
                      {"Auto", Value::text(QString())},
                      {"endplazierung", Value::int32(endplazierung)},
                      {"endrunden", Value::real(endrunden)},
                      {"endzeit", Value::real(endzeit)},
                      {"rückrnderster", zero},
                      {"rückrndnächster", zero},
                      {"qualizeit", zero},
                      {"qualirunden", zero},
                      {"qualiplazierung", zero},
                      {"qualityp", zero}});
}

RaceFixture::Row RaceFixture::stint(int rennenId, int durchgang, int laufNr, int spurNr,
                                    const QString& fahrer, const QString& autoName) {
    const Value zero = Value::real(0);
    return append(tableIndex(QStringLiteral("fahrerlaufergtab")), {{"RennenID", Value::int32(rennenId)},
                                                                   {"Durchgang", Value::int32(durchgang)},
                                                                   {"LaufNr", Value::int32(laufNr)},
                                                                   {"SpurNr", Value::int32(spurNr)},
                                                                   {"Fahrer", Value::text(fahrer)},
                                                                   {"Auto", Value::text(autoName)},
                                                                   {"laufergrnd", zero},
                                                                   {"laufergzeit", zero},
                                                                   {"bzinrnd", zero},
                                                                   {"bestzeit", zero}});
}

RaceFixture::Row RaceFixture::lap(int rennenId, int durchgang, int laufNr, int spurNr, int runde,
                                  double rundenZeit, bool chaosrunde) {
    return append(tableIndex(QStringLiteral("zeittab")), {{"RennenID", Value::int32(rennenId)},
                                                          {"Durchgang", Value::int32(durchgang)},
                                                          {"LaufNr", Value::int32(laufNr)},
                                                          {"SpurNr", Value::int32(spurNr)},
                                                          {"Runde", Value::int32(runde)},
                                                          {"RundenZeit", Value::real(rundenZeit)},
                                                          {"chaosrunde", Value::boolean(chaosrunde)}});
}

// Laps of 5.12, 4.98 and 9.40 give laufergrnd 3, laufergzeit 19.5, bestzeit 4.98 and bzinrnd 2. An
// empty list leaves all four at 0. Chaos laps count towards the sum and the best time like the
// others.
RaceFixture::Row RaceFixture::stintWithLaps(int rennenId, int durchgang, int laufNr, int spurNr,
                                            const QString& fahrer, std::initializer_list<double> rundenZeiten,
                                            std::initializer_list<int> chaos) {
    Row s = stint(rennenId, durchgang, laufNr, spurNr, fahrer);
    double sum = 0;
    double best = 0;
    int bestLap = 0;
    int runde = 0;
    for (double t : rundenZeiten) {
        ++runde;
        const bool isChaos = std::find(chaos.begin(), chaos.end(), runde) != chaos.end();
        lap(rennenId, durchgang, laufNr, spurNr, runde, t, isChaos);
        sum += t;
        // bestLap 0 means no lap seen yet, so the first time is taken even though best starts at
        // 0. The strict comparison keeps the earlier of two equal laps.
        if (bestLap == 0 || t < best) {
            best = t;
            bestLap = runde;
        }
    }
    return s.set("laufergrnd", double(runde))
        .set("laufergzeit", sum)
        .set("bestzeit", best)
        .set("bzinrnd", bestLap);
}

RaceFixture::Row RaceFixture::track(const QString& name) {
    return append(tableIndex(QStringLiteral("tblbahndaten")), {{"name", Value::text(name)}});
}

RaceFixture::Row RaceFixture::trackRecord(const QString& trackName, int spur, double zeit,
                                          const QString& datum, const QString& fahrer,
                                          const QString& autoName) {
    if (spur < 1 || spur > 8)
        misuse(QStringLiteral("lane %1 has no record columns").arg(spur));
    const int t = tableIndex(QStringLiteral("tblbahndaten"));
    auto& rows = tables_[std::size_t(t)].rows;
    // Compares the whole name with regard to case, unlike table and column lookup, so a different
    // spelling makes a second track row.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
        return r.value(QStringLiteral("name")) == Value::text(trackName);
    });
    // track() appends to the same vector and may invalidate rows' iterators, so the iterator is
    // turned into an index only in the branch that appends nothing.
    Row r = it == rows.end() ? track(trackName) : Row(this, t, std::size_t(it - rows.begin()));
    const QString n = QString::number(spur);
    return r.set(QStringLiteral("BestZeitSpur") + n, zeit)
        .set(QStringLiteral("BestZeitDatumSpur") + n, datum)
        .set(QStringLiteral("BestZeitFahrerSpur") + n, fahrer)
        .set(QStringLiteral("BestZeitAutoSpur") + n, autoName);
}

// Empty until the first write(), which makes the folder.
QString RaceFixture::folder() const {
    return dir_ ? dir_->path() : QString();
}

// Leaves the tables untouched, so a test can change them and write again under another name; later
// files go into the same folder.
QString RaceFixture::write(const QString& fileName) {
    if (!dir_) {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid())
            misuse(QStringLiteral("no temporary folder"));
    }
    const QString path = QDir(dir_->path()).filePath(fileName);
    jetwrite::JetWriterOptions options;
    // A fixed creation time keeps the clock of the test run out of the file.
    options.created = QDateTime(QDate(2019, 1, 1), QTime(12, 0));
    jetwrite::JetWriter writer(path, options);
    for (const Table& t : tables_) {
        jetwrite::JetTableWriter& out = writer.addTable(t.name, t.columns);
        for (const auto& r : t.rows) {
            for (auto it = r.begin(); it != r.end(); ++it) {
                // The hash yields fields in no fixed order, so each is placed by its column index.
                // That index also picks the spec for convert(), which works because the writer's
                // table was made from t.columns. Fields a row never set are not passed to the
                // writer.
                const int c = out.def().columnIndex(it.key());
                if (c >= 0) // a column removed after the row was made stays out
                    out.set(c, convert(it.value(), t.columns[c], t.name));
            }
            out.addRow();
        }
    }
    writer.finish();
    return path;
}

} // namespace korax::test
