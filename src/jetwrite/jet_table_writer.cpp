/*
 * Collects rows for one table of a database being created. The setters pass straight to the row
 * builder and return the writer so that calls can be chained; nothing reaches a page until
 * addRow() copies the row into the current data page and empties the builder. Columns left unset
 * before the next addRow() are therefore Null.
 */
#include "base/db_error.h"
#include "jetwrite/jet_writer.h"
#include "jetwrite/jet_writer_format.h"
#include "jetwrite/jet_writer_state.h"

#include <algorithm>
#include <limits>

namespace korax::jetwrite {

JetTableWriter::JetTableWriter(std::unique_ptr<State> state) : d(std::move(state)) {}
JetTableWriter::~JetTableWriter() = default;

const jet::TableDef& JetTableWriter::def() const noexcept {
    return d->layout.def;
}

int JetTableWriter::column(QStringView name) const {
    const int i = d->layout.def.columnIndex(name);
    if (i < 0)
        throw base::DbError(QStringLiteral("Die Tabelle \"%1\" hat keine Spalte \"%2\".")
                                .arg(d->layout.def.name, name.toString()));
    return i;
}

std::int64_t JetTableWriter::rowCount() const noexcept {
    return d->rows;
}

JetTableWriter& JetTableWriter::setNull(int column) {
    d->row.setNull(column);
    return *this;
}
JetTableWriter& JetTableWriter::setBool(int column, bool value) {
    d->row.setBool(column, value);
    return *this;
}
JetTableWriter& JetTableWriter::setInt(int column, std::int64_t value) {
    d->row.setInt(column, value);
    return *this;
}
JetTableWriter& JetTableWriter::setReal(int column, double value) {
    d->row.setReal(column, value);
    return *this;
}
JetTableWriter& JetTableWriter::setText(int column, QStringView value) {
    d->row.setText(column, value);
    return *this;
}
JetTableWriter& JetTableWriter::setBytes(int column, const QByteArray& value) {
    d->row.setBytes(column, value);
    return *this;
}
JetTableWriter& JetTableWriter::set(int column, const base::Value& value) {
    d->row.set(column, value);
    return *this;
}

// The checks run before the page or the builder changes, so a refused row keeps its values in the
// builder until they are overwritten.
void JetTableWriter::addRow() {
    State& s = *d;
    const TableLayout& l = s.layout;
    const int size = s.row.size();
    if (size > kMaxRowBytes)
        throw base::DbError(
            QStringLiteral("Eine Zeile der Tabelle \"%1\" ist mit %2 Bytes zu lang für eine Seite.")
                .arg(l.def.name)
                .arg(size));
    if (s.file->committed())
        throw base::DbError(
            QStringLiteral("Die Tabelle \"%1\" ist bereits geschrieben, es kommen keine Zeilen mehr hinzu.")
                .arg(l.def.name));
    // The table definition takes the count as a 32-bit number.
    if (s.rows >= std::numeric_limits<std::int32_t>::max())
        throw base::DbError(QStringLiteral("Die Tabelle \"%1\" hat zu viele Zeilen.").arg(l.def.name));
    // A row is not split: when the current page has no room for it, that page is flushed and the
    // row starts the next one.
    if (!s.page.fits(size))
        s.flushPage();
    s.row.write(s.page.reserve(size));
    s.row.clear();
    ++s.rows;
}

// Needs a value for each column, Null included, so leftovers of earlier setter calls are
// overwritten. If a value is refused midway, the columns before it stay set but no row is added.
void JetTableWriter::addRow(std::span<const base::Value> values) {
    if (values.size() != d->layout.columnSlots.size())
        throw base::DbError(QStringLiteral("Die Tabelle \"%1\" hat %2 Spalten, die Zeile %3 Werte.")
                                .arg(d->layout.def.name)
                                .arg(d->layout.columnSlots.size())
                                .arg(values.size()));
    for (int i = 0; i < int(values.size()); ++i)
        set(i, values[i]);
    addRow();
}

} // namespace korax::jetwrite
