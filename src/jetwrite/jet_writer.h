#pragma once

#include "base/value.h"
#include "jet/table_def.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVector>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

namespace korax::jetwrite {

// Writes a new Jet 4 database (Access 2000-2003 format, 4 KB pages) in one pass: tables are
// declared, rows are streamed in and encoded into page buffers at once, finish() adds the
// catalog, the table definitions and the usage maps and puts the file in place atomically
// (written beside the target under a temporary name, then renamed over it).
//
// What the file holds:
// - page 0: the database header with its RC4-encoded block (key C7 DA 39 6B), database key 0
//   (so no other page is encoded), no password, code page 1252, sort order General (0x0409)
//   and the creation date;
// - page 1: the global usage map (free-page map with every existing page in use);
// - pages 2 to 5: the definitions of MSysObjects, MSysACEs, MSysQueries and MSysRelationships,
//   with the columns Access gives them; MSysObjects holds the container rows (Tables,
//   Databases, Relationships and the Forms/Reports/Scripts/Modules/SysRel/DataAccessPages
//   containers), the MSysDb row and one row per table with its definition page as Id;
// - per user table: its definition page(s), its data pages (rows packed from the page end,
//   at most 255 per page) and two usage maps in a map page: the owned-pages map is an inline
//   map (type 0) while the table's pages lie within a 512-page window, and a map of bitmap
//   pages (type 1, each 0x05 page covering 32,736 pages) beyond; the free-space map names the
//   table's last page.
// Column numbers, fixed offsets and variable indices follow the column order as Access
// assigns them; text is stored in the compressed form (FF FE, one byte per character) when
// the column allows it, every character lies in U+0001..U+00FF and the result is shorter,
// else as UCS-2, exactly as Access chooses.
//
// Where these files still differ from what Access itself writes and needs:
// - no indexes at all: neither the two indexes of MSysObjects (Id, ParentIdName) nor those of
//   the other system tables nor any on user tables, although Access looks objects up through
//   the catalog indexes;
// - no permission rows in MSysACEs, no Owner SIDs in MSysObjects, no MSysAccessObjects table
//   and no SummaryInfo/UserDefined documents;
// - no property blobs (LvProp): neither the database's AccessVersion nor any table or column
//   property (captions, formats, GUIDs, name maps, the "Unicode compression" property itself;
//   the compression bit of the column is set);
// - memo and OLE values only inline in their row (no long-value pages), no autonumber columns,
//   no decimal columns;
// - yes/no columns cannot hold Null in Jet: a Null is written as No;
// - page 0 carries only the documented header fields (Access fills more of the page);
// - the global usage map covers at most about 32,000 pages (130 MB) in its single inline row.
// mdbtools and our own reader read these files completely; whether Access opens them has not
// been tried, and without the catalog indexes it can hardly work with them.

// A column of a table to be written.
struct JetColumnSpec {
    QString name;
    jet::ColumnType type = jet::ColumnType::Text;
    int length = 255;         // text: maximum characters (1-255); binary: maximum bytes (1-255)
    bool compressible = true; // text and memo: Access's "Unicode compression", on by default
};

struct JetWriterOptions {
    // Stored in the header and as DateCreate/DateUpdate of the catalog rows. Left invalid, the
    // time of writing is used; set it for byte-identical files.
    QDateTime created;
};

// Days since 1899-12-30 as Jet stores dates: before that day the day part is negative and the
// time of day is added to its magnitude (1899-12-29 06:00 is -1.25).
double toOleDays(const QDate& date, const QTime& time = QTime(0, 0));
double toOleDays(const QDateTime& dateTime);

class JetWriter;

// The rows of one table. A row is built field by field (every field starts as Null) and
// addRow() encodes it into the table's current page; full pages go to the file at once.
// Setters throw DbError naming table and column when the value does not fit the column.
class JetTableWriter {
public:
    ~JetTableWriter();
    JetTableWriter(const JetTableWriter&) = delete;
    JetTableWriter& operator=(const JetTableWriter&) = delete;

    // The definition as a reader will find it (column numbers, offsets, sizes in bytes).
    const jet::TableDef& def() const noexcept;
    // Index of the column with this name, without regard to case; throws DbError when absent.
    int column(QStringView name) const;

    JetTableWriter& setNull(int column);
    JetTableWriter& setBool(int column, bool value);
    // Byte, integer, long integer (range-checked), currency (whole units) and the real types.
    JetTableWriter& setInt(int column, std::int64_t value);
    // Single, double, date/time (OLE days) and currency (rounded to 1/10000).
    JetTableWriter& setReal(int column, double value);
    JetTableWriter& setText(int column, QStringView value);        // text and memo
    JetTableWriter& setBytes(int column, const QByteArray& value); // binary, OLE, GUID (16 bytes)
    // Any value whose kind the column can hold: whole numbers into whole-number and real
    // columns, reals into real and date columns, texts into text and memo columns.
    JetTableWriter& set(int column, const base::Value& value);

    // Encodes the current row and starts the next one, all Null.
    void addRow();
    // One value per column, in column order.
    void addRow(std::span<const base::Value> values);
    void addRow(std::initializer_list<base::Value> values) {
        addRow(std::span<const base::Value>(values.begin(), values.size()));
    }

    std::int64_t rowCount() const noexcept;

private:
    friend class JetWriter;
    struct State;
    explicit JetTableWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> d;
};

class JetWriter {
public:
    // Nothing appears at path before finish(); throws DbError when the temporary file cannot
    // be created beside it.
    explicit JetWriter(const QString& path, JetWriterOptions options = {});
    // Without finish() the temporary file is removed and path stays as it was.
    ~JetWriter();
    JetWriter(const JetWriter&) = delete;
    JetWriter& operator=(const JetWriter&) = delete;

    // Declares a user table. The returned writer stays valid until finish(); rows of several
    // tables may be added in any interleaving. Throws DbError for a duplicate or invalid name,
    // an unsupported column type or a definition too large.
    JetTableWriter& addTable(const QString& name, const QVector<JetColumnSpec>& columns);

    // Writes catalog, definitions and maps and renames the file into place.
    void finish();

    const QString& path() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace korax::jetwrite
