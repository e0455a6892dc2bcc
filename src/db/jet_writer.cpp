/*
 * Builds a new Jet database file front to back and fills in its early pages last. JetWriter
 * reserves blank pages for the header, the global usage map and the definition of each table.
 * Callers then set one row's columns and call addRow(), which packs rows into data pages; full
 * pages of all tables go to one shared PageFile. finish() adds the catalog rows, writes the
 * part-filled pages and the usage maps, and only then patches the reserved pages, when row counts,
 * map positions and file size are known. The target path changes only with the final commit.
 */
#include "db/jet_writer.h"

#include "db/db_error.h"
#include "db/jet_writer_format.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <limits>

namespace korax::db {

using namespace jetw;

// The whole part counts days from 30 December 1899 and the fraction is the time of day, which runs
// away from zero on earlier days: 29 December 1899, 06:00 is -1.25, not -0.75. An invalid time
// counts as midnight.
double toOleDays(const QDate& date, const QTime& time) {
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const double days = double(date.toJulianDay() - epoch);
    const double fraction = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

double toOleDays(const QDateTime& dateTime) {
    return toOleDays(dateTime.date(), dateTime.time());
}

namespace {

constexpr std::uint32_t kTablesContainer = 0x0F000001;

// Appends pages in file order through a save file that replaces the target only on commit.
class PageFile {
public:
    explicit PageFile(const QString& path) : file_(path) {
        // With the fallback off, opening fails where no temporary file can be created beside the
        // target, instead of writing over the target directly.
        file_.setDirectWriteFallback(false);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail();
        pending_.reserve(kFlushBytes);
    }

    // Returns the number the page will have in the file. Numbers are given out in call order, even
    // while the bytes still wait in pending_.
    std::uint32_t append(const Page& page) {
        // Row pointers keep the page number in three bytes; Jet files end at 2 GB anyway.
        if (pages_ >= (1u << 19))
            throw DbError(QStringLiteral("Die Datei \"%1\" würde größer als 2 GB.").arg(path()));
        pending_.append(reinterpret_cast<const char*>(page.data()), kPageSize);
        if (pending_.size() >= kFlushBytes)
            flush();
        return pages_++;
    }
    // Takes a page number now for content that patch() delivers later.
    std::uint32_t reserve() { return append(Page{}); }
    std::uint32_t pageCount() const noexcept { return pages_; }

    void flush() {
        if (pending_.isEmpty())
            return;
        // A short write counts as a failure too, since every later page would land at the wrong
        // offset.
        if (file_.write(pending_) != pending_.size())
            fail();
        pending_.clear();
    }
    // Only after flush(): pages already in the file are overwritten in place.
    void patch(std::uint32_t page, const Page& bytes) {
        if (!file_.seek(qint64(page) * kPageSize) ||
            file_.write(reinterpret_cast<const char*>(bytes.data()), kPageSize) != kPageSize)
            fail();
    }
    // Renames the finished temporary file over the target. Without this call QSaveFile discards
    // everything written.
    void commit() {
        flush();
        if (!file_.commit())
            fail();
    }
    QString path() const { return QDir::toNativeSeparators(file_.fileName()); }

private:
    static constexpr qsizetype kFlushBytes = 1 << 20;
    [[noreturn]] void fail() const {
        throw DbError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                          .arg(path(), file_.errorString()));
    }

    QSaveFile file_;
    QByteArray pending_;
    std::uint32_t pages_ = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows

struct JetTableWriter::State {
    PageFile* file = nullptr; // owned by the JetWriter
    TableLayout layout;
    std::vector<std::uint32_t> tdefPages;
    // fixed, nullMask and var hold the one row being built; the setters fill them and addRow()
    // packs and clears them.
    std::vector<std::uint8_t> fixed;
    std::vector<std::uint8_t> nullMask;
    std::vector<Bytes> var;
    DataPage page;
    // Numbers of the data pages already appended, in ascending order; finish() builds the table's
    // usage maps from them.
    std::vector<std::uint32_t> dataPages;
    std::int64_t rows = 0;

    // Every setter comes through here first, so a bad column index fails before it can reach the
    // row buffers.
    const ColumnSlot& slot(int column) const {
        if (column < 0 || column >= int(layout.columnSlots.size()))
            throw DbError(QStringLiteral("Die Tabelle \"%1\" hat keine Spalte Nummer %2.")
                              .arg(layout.def.name)
                              .arg(column));
        return layout.columnSlots[column];
    }
    [[noreturn]] void fail(int column, const QString& why) const {
        throw DbError(QStringLiteral("Spalte \"%1\" der Tabelle \"%2\": %3")
                          .arg(layout.def.columns[column].name, layout.def.name, why));
    }
    // A set bit means the column has a value. Column number 10 is bit 2 of byte 1, mask 0x04.
    void markPresent(const ColumnSlot& s, bool present) {
        const auto bit = std::uint8_t(1u << (s.number % 8));
        if (present)
            nullMask[s.number / 8] |= bit;
        else
            nullMask[s.number / 8] &= std::uint8_t(~bit);
    }
    // Marks the column present before the caller has written its bytes, so callers must do their
    // range checks first.
    std::uint8_t* fixedField(const ColumnSlot& s) {
        markPresent(s, true);
        return fixed.data() + s.fixedOffset;
    }
    // Clears what was there, so setting a column twice before addRow() keeps only the second
    // value.
    Bytes& varField(const ColumnSlot& s) {
        markPresent(s, true);
        Bytes& v = var[s.varIndex];
        v.clear();
        return v;
    }
    // An empty page is not written, so a table without rows owns no data pages. The fresh page
    // again names the table's first definition page as its owner.
    void flushPage() {
        if (page.empty())
            return;
        dataPages.push_back(file->append(page.seal()));
        page.reset(tdefPages.front());
    }
    // Memo and OLE values stay inline in the row: a 12-byte header with flag 0x80, then data.
    void setLongValue(int column, const ColumnSlot& s, const std::uint8_t* data, std::size_t size) {
        // Bounds a single value, which also keeps its size clear of the flag bit; addRow() still
        // checks the row as a whole.
        if (size > std::size_t(kMaxRowBytes))
            fail(column, QStringLiteral("der Wert ist zu lang (%1 Bytes)").arg(size));
        Bytes& v = varField(s);
        // The field was just cleared, so the header bytes after the first four are zero. Five
        // bytes of data give a length word of 0x80000005 and a field of 17 bytes.
        v.resize(12);
        put32(v.data(), std::uint32_t(size) | 0x80000000u);
        v.insert(v.end(), data, data + size);
    }
};

JetTableWriter::JetTableWriter(std::unique_ptr<State> state) : d(std::move(state)) {}
JetTableWriter::~JetTableWriter() = default;

const TableDef& JetTableWriter::def() const noexcept {
    return d->layout.def;
}

// Throws instead of returning -1, so the result can go straight to the setters. Callers that write
// many rows can look the index up once and keep it.
int JetTableWriter::column(QStringView name) const {
    const int i = d->layout.def.columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Die Tabelle \"%1\" hat keine Spalte \"%2\".")
                          .arg(d->layout.def.name, name.toString()));
    return i;
}

std::int64_t JetTableWriter::rowCount() const noexcept {
    return d->rows;
}

// Also wipes a value set earlier for the same row, so that no stale bytes end up in the file under
// a null bit.
JetTableWriter& JetTableWriter::setNull(int column) {
    const ColumnSlot& s = d->slot(column);
    d->markPresent(s, false);
    if (s.varIndex >= 0)
        d->var[s.varIndex].clear();
    else if (s.size > 0)
        std::memset(d->fixed.data() + s.fixedOffset, 0, s.size);
    return *this;
}

JetTableWriter& JetTableWriter::setBool(int column, bool value) {
    const ColumnSlot& s = d->slot(column);
    if (s.type != ColumnType::Boolean)
        return setInt(column, value ? -1 : 0); // the engine counts yes as -1
    // A Boolean column has no bytes of its own: its bit in the null mask is the value, so false
    // and null give the same row.
    d->markPresent(s, value);
    return *this;
}

// Range checks come before fixedField(), so a refused value neither marks the column present nor
// changes its bytes. Real columns are passed on to setReal(), which hands only whole-number types
// back, so the two cannot call each other forever.
JetTableWriter& JetTableWriter::setInt(int column, std::int64_t value) {
    const ColumnSlot& s = d->slot(column);
    auto range = [&](std::int64_t lo, std::int64_t hi) {
        if (value < lo || value > hi)
            d->fail(column, QStringLiteral("%1 liegt nicht in %2 bis %3").arg(value).arg(lo).arg(hi));
    };
    switch (s.type) {
    case ColumnType::Boolean:
        d->markPresent(s, value != 0);
        return *this;
    case ColumnType::Byte:
        range(0, 255);
        *d->fixedField(s) = std::uint8_t(value);
        return *this;
    case ColumnType::Integer:
        range(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
        put16(d->fixedField(s), std::uint16_t(value));
        return *this;
    case ColumnType::LongInteger:
        range(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        put32(d->fixedField(s), std::uint32_t(value));
        return *this;
    case ColumnType::Currency:
        // Currency is stored in ten-thousandths, 12 becoming 120000. Dividing the limits by 10000
        // first keeps that multiplication from overflowing.
        range(std::numeric_limits<std::int64_t>::min() / 10000,
              std::numeric_limits<std::int64_t>::max() / 10000);
        put64(d->fixedField(s), std::uint64_t(value * 10000));
        return *this;
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return setReal(column, double(value));
    default:
        d->fail(column, QStringLiteral("eine ganze Zahl passt nicht in diesen Typ"));
    }
}

JetTableWriter& JetTableWriter::setReal(int column, double value) {
    const ColumnSlot& s = d->slot(column);
    switch (s.type) {
    case ColumnType::Single:
        putFloat(d->fixedField(s), float(value));
        return *this;
    case ColumnType::Double:
    case ColumnType::DateTime:
        putDouble(d->fixedField(s), value);
        return *this;
    case ColumnType::Currency: {
        // Rounds to the nearest ten-thousandth: 1.23456 becomes 12346 units.
        const double units = std::round(value * 10000.0);
        // Written as a negated comparison so that NaN fails as well. The bound lies just below the
        // largest 64-bit integer, which keeps the cast defined.
        if (!(std::fabs(units) < 9.2e18))
            d->fail(column, QStringLiteral("%1 passt nicht in eine Währung").arg(value));
        put64(d->fixedField(s), std::uint64_t(std::int64_t(units)));
        return *this;
    }
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::LongInteger:
        // 7.0 is accepted and 7.5 refused. NaN fails the first test because it equals nothing,
        // infinity the second. The column's own range is then checked in setInt().
        if (value != std::trunc(value) || !(std::fabs(value) < 9.2e18))
            d->fail(column, QStringLiteral("%1 ist keine ganze Zahl").arg(value));
        return setInt(column, std::int64_t(value));
    default:
        d->fail(column, QStringLiteral("eine Zahl passt nicht in diesen Typ"));
    }
}

// Lengths are counted in UTF-16 units, as QStringView does, so a character outside the basic plane
// counts as two.
JetTableWriter& JetTableWriter::setText(int column, QStringView value) {
    const ColumnSlot& s = d->slot(column);
    if (s.type == ColumnType::Text) {
        if (value.size() > s.maxChars)
            d->fail(
                column,
                QStringLiteral("der Text hat %1 Zeichen, erlaubt sind %2").arg(value.size()).arg(s.maxChars));
        appendText(value, s.compressible, d->varField(s));
        return *this;
    }
    if (s.type == ColumnType::Memo) {
        // Access compresses memo values only up to 1024 characters.
        Bytes encoded;
        // Encoded into a buffer of its own first, because the header in front of the data needs
        // the encoded size, which compression may change.
        appendText(value, s.compressible && value.size() <= 1024, encoded);
        d->setLongValue(column, s, encoded.data(), encoded.size());
        return *this;
    }
    d->fail(column, QStringLiteral("ein Text passt nicht in diesen Typ"));
}

JetTableWriter& JetTableWriter::setBytes(int column, const QByteArray& value) {
    const ColumnSlot& s = d->slot(column);
    const auto* data = reinterpret_cast<const std::uint8_t*>(value.constData());
    switch (s.type) {
    case ColumnType::Binary: {
        // For a Binary column size is the greatest length allowed, not a fixed width; shorter
        // values are stored at their own length.
        if (value.size() > s.size)
            d->fail(column, QStringLiteral("%1 Bytes, erlaubt sind %2").arg(value.size()).arg(s.size));
        Bytes& v = d->varField(s);
        v.assign(data, data + value.size());
        return *this;
    }
    case ColumnType::Ole:
        d->setLongValue(column, s, data, std::size_t(value.size()));
        return *this;
    case ColumnType::Guid:
        if (value.size() != 16)
            d->fail(column, QStringLiteral("eine GUID hat 16 Bytes, nicht %1").arg(value.size()));
        // The 16 bytes are stored in the order given, without any rearranging.
        std::memcpy(d->fixedField(s), data, 16);
        return *this;
    default:
        d->fail(column, QStringLiteral("Bytes passen nicht in diesen Typ"));
    }
}

// Chooses the setter by the kind of the value; the setter then checks it against the type of the
// column, so a mismatch fails there with the column's name.
JetTableWriter& JetTableWriter::set(int column, const Value& value) {
    const ColumnSlot& s = d->slot(column);
    switch (value.kind()) {
    case Value::Kind::Null:
        return setNull(column);
    case Value::Kind::Bool:
        return setBool(column, value.integer() != 0);
    case Value::Kind::Byte:
    case Value::Kind::Int16:
    case Value::Kind::Int32:
        return setInt(column, value.integer());
    case Value::Kind::Currency:
        if (s.type == ColumnType::Currency) {
            // The value already holds ten-thousandths, so it is stored directly. Going through
            // double could lose digits of large amounts.
            put64(d->fixedField(s), std::uint64_t(value.integer()));
            return *this;
        }
        return setReal(column, value.toDouble());
    case Value::Kind::Single:
    case Value::Kind::Double:
    case Value::Kind::DateTime:
        return setReal(column, value.real());
    case Value::Kind::Text:
        return setText(column, value.textValue());
    case Value::Kind::Binary:
    case Value::Kind::Guid:
        return setBytes(column, value.bytes());
    case Value::Kind::Decimal:
        break;
    }
    d->fail(column, QStringLiteral("Dezimalwerte werden nicht geschrieben"));
}

// Packs the collected columns into one row: column count, fixed part, variable data, offset table
// and null mask. Both limits are checked before anything is changed.
void JetTableWriter::addRow() {
    State& s = *d;
    const TableLayout& l = s.layout;
    // With 8 fixed bytes, a 1-byte null mask and two variable values of 5 and 3 bytes this gives
    // 11, then 19 with the offset table, then 27 with the data.
    int size = 2 + l.fixedBytes + l.nullMaskBytes;
    if (l.varCount > 0) {
        size += 2 + 2 * l.varCount + 2;
        for (const Bytes& v : s.var)
            size += int(v.size());
    }
    if (size > kMaxRowBytes)
        throw DbError(QStringLiteral("Eine Zeile der Tabelle \"%1\" ist mit %2 Bytes zu lang für eine Seite.")
                          .arg(l.def.name)
                          .arg(size));
    if (s.rows >= std::numeric_limits<std::int32_t>::max())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" hat zu viele Zeilen.").arg(l.def.name));
    // A row is not split across pages, so the current page is closed when the row does not fit.
    if (!s.page.fits(size))
        s.flushPage();

    std::uint8_t* row = s.page.reserve(size);
    put16(row, std::uint16_t(l.columnSlots.size()));
    std::memcpy(row + 2, s.fixed.data(), s.fixed.size());
    int pos = 2 + l.fixedBytes;
    if (l.varCount > 0) {
        // Variable data in order, then end of data, the offsets last-first and their count.
        std::uint8_t* table = row + size - l.nullMaskBytes - 2;
        put16(table, std::uint16_t(l.varCount));
        // The table grows downward while the data grows upward. In the 27-byte example the count
        // sits at 24, the offsets 10 and 15 at 22 and 20, and the end of data, 18, at 18, right
        // where the data stops.
        for (int i = 0; i < l.varCount; ++i) {
            table -= 2;
            put16(table, std::uint16_t(pos));
            const Bytes& v = s.var[i];
            // A null and an empty value both take no space here; only the null mask tells them
            // apart.
            if (!v.empty())
                std::memcpy(row + pos, v.data(), v.size());
            pos += int(v.size());
        }
        put16(table - 2, std::uint16_t(pos));
    }
    std::memcpy(row + size - l.nullMaskBytes, s.nullMask.data(), s.nullMask.size());

    // Starts the next row empty, so a column that is not set again is null and does not repeat the
    // previous row's value.
    std::fill(s.fixed.begin(), s.fixed.end(), 0);
    std::fill(s.nullMask.begin(), s.nullMask.end(), 0);
    for (Bytes& v : s.var)
        v.clear();
    ++s.rows;
}

// Needs exactly one value per column, in column order; pass a null Value for a column to be left
// out.
void JetTableWriter::addRow(std::span<const Value> values) {
    if (values.size() != d->layout.columnSlots.size())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" hat %2 Spalten, die Zeile %3 Werte.")
                          .arg(d->layout.def.name)
                          .arg(d->layout.columnSlots.size())
                          .arg(values.size()));
    for (int i = 0; i < int(values.size()); ++i)
        set(i, values[i]);
    addRow();
}

// ---------------------------------------------------------------------------------------------
// The file

namespace {

JetColumnSpec sysCol(const char* name, ColumnType type, int length = 255) {
    return {QString::fromLatin1(name), type, length, false};
}

// The system tables as Access creates them, in the order that gives them pages 2 to 5.
struct SystemTable {
    const char* name;
    QVector<JetColumnSpec> columns;
};

// The order matters twice: Impl expects MSysObjects at the front, and writeCatalog() fills its
// columns by position, Id being 0 and Flags 7. A column inserted among them would shift those
// numbers.
std::vector<SystemTable> systemTables() {
    using T = ColumnType;
    return {
        {"MSysObjects",
         {sysCol("Id", T::LongInteger), sysCol("ParentId", T::LongInteger), sysCol("Name", T::Text),
          sysCol("Type", T::Integer), sysCol("DateCreate", T::DateTime), sysCol("DateUpdate", T::DateTime),
          sysCol("Owner", T::Binary, 510), sysCol("Flags", T::LongInteger), sysCol("Database", T::Memo),
          sysCol("Connect", T::Memo), sysCol("ForeignName", T::Text), sysCol("RmtInfoShort", T::Binary, 510),
          sysCol("RmtInfoLong", T::Ole), sysCol("Lv", T::Ole), sysCol("LvProp", T::Ole),
          sysCol("LvModule", T::Ole), sysCol("LvExtra", T::Ole)}},
        {"MSysACEs",
         {sysCol("ObjectId", T::LongInteger), sysCol("SID", T::Binary, 510), sysCol("ACM", T::LongInteger),
          sysCol("FInheritable", T::Boolean)}},
        {"MSysQueries",
         {sysCol("ObjectId", T::LongInteger), sysCol("Attribute", T::Byte), sysCol("Order", T::Binary, 510),
          sysCol("Name1", T::Text), sysCol("Name2", T::Text), sysCol("Expression", T::Memo),
          sysCol("Flag", T::Integer), sysCol("LvExtra", T::LongInteger)}},
        {"MSysRelationships",
         {sysCol("szRelationship", T::Text), sysCol("grbit", T::LongInteger),
          sysCol("ccolumn", T::LongInteger), sysCol("icolumn", T::LongInteger), sysCol("szObject", T::Text),
          sysCol("szColumn", T::Text), sysCol("szReferencedObject", T::Text),
          sysCol("szReferencedColumn", T::Text)}},
    };
}

// Keeps the bit pattern, so 0x80000000 becomes -2147483648. Passed on unsigned, the same id would
// fail the LongInteger range check in setInt().
std::int32_t signedId(std::uint32_t id) {
    return std::bit_cast<std::int32_t>(id);
}

} // namespace

struct JetWriter::Impl {
    QString path;
    double created = 0;
    // Declared before the tables, whose states point to it, so it is destroyed after them.
    PageFile file;
    std::vector<std::unique_ptr<JetTableWriter>> system; // MSysObjects first
    std::vector<std::unique_ptr<JetTableWriter>> tables;
    bool finished = false;

    // The order of the steps fixes the page numbers: the header must become page 0 and the global
    // usage map page 1, where finish() patches them.
    Impl(const QString& p, const JetWriterOptions& options) : path(p), file(p) {
        const QDateTime when = options.created.isValid() ? options.created : QDateTime::currentDateTime();
        created = toOleDays(when);
        file.reserve(); // header
        file.reserve(); // global usage map
        for (const SystemTable& t : systemTables())
            system.push_back(makeTable(QString::fromLatin1(t.name), t.columns, true));
    }

    // Reserves the definition pages at once, although their content comes last, because each data
    // page written before then must already name the first of them as its owner.
    std::unique_ptr<JetTableWriter> makeTable(const QString& name, const QVector<JetColumnSpec>& columns,
                                              bool isSystem) {
        auto state = std::make_unique<JetTableWriter::State>();
        state->file = &file;
        state->layout = layoutTable(name, columns, isSystem);
        const int pages = tdefPageCount(state->layout);
        for (int i = 0; i < pages; ++i)
            state->tdefPages.push_back(file.reserve());
        state->layout.def.tdefPage = state->tdefPages.front();
        const TableLayout& l = state->layout;
        state->fixed.assign(std::size_t(l.fixedBytes), 0);
        state->nullMask.assign(std::size_t(l.nullMaskBytes), 0);
        state->var.resize(std::size_t(l.varCount));
        state->page.reset(state->tdefPages.front());
        // The constructor is not reachable for std::make_unique, hence the plain new.
        return std::unique_ptr<JetTableWriter>(new JetTableWriter(std::move(state)));
    }

    // Adds one MSysObjects row per container and table. A table's id is the number of its first
    // definition page, which is how a reader of the catalog finds the definition.
    void writeCatalog() {
        JetTableWriter& cat = *system.front();
        const std::int64_t before = cat.rowCount();
        auto entry = [&](const QString& name, std::uint32_t id, std::uint32_t parent, int type,
                         std::uint32_t flags) {
            // Columns that are not set here, such as Owner at index 6, stay null because addRow()
            // clears the row after each entry.
            cat.setInt(0, signedId(id)).setInt(1, signedId(parent)).setText(2, name).setInt(3, type);
            cat.setReal(4, created).setReal(5, created).setInt(7, signedId(flags));
            cat.addRow();
        };
        constexpr std::uint32_t kRoot = 0x0F000000;
        constexpr std::uint32_t kDatabases = 0x0F000002;
        constexpr std::uint32_t kSystemObject = 0x80000000;
        entry(QStringLiteral("Tables"), kTablesContainer, kRoot, 3, kSystemObject);
        entry(QStringLiteral("Databases"), kDatabases, kRoot, 3, kSystemObject);
        entry(QStringLiteral("Relationships"), 0x0F000003, kRoot, 3, kSystemObject);
        entry(QStringLiteral("MSysDb"), 0x10000000, kDatabases, 2, kSystemObject);
        for (const auto& t : system)
            entry(t->def().name, t->d->tdefPages.front(), kTablesContainer, 1, kSystemObject);
        const char* containers[] = {"DataAccessPages", "Forms", "Modules", "Reports", "Scripts", "SysRel"};
        std::uint32_t containerId = 0x80000000;
        for (const char* c : containers)
            entry(QString::fromLatin1(c), containerId++, kRoot, 3, 0);
        for (const auto& t : tables)
            entry(t->def().name, t->d->tdefPages.front(), kTablesContainer, 1, 0);
        // Four fixed entries, four system tables and six containers make 14, plus one entry for
        // each user table.
        Q_ASSERT(cat.rowCount() - before == 14 + std::int64_t(tables.size()));
    }

    // The order is strict: catalog rows before the last data pages, those before the usage maps
    // that list them, and all appending before the patches, which need final counts and a flushed
    // file.
    void finish() {
        writeCatalog();
        std::vector<JetTableWriter::State*> all;
        for (const auto& t : system)
            all.push_back(t->d.get());
        for (const auto& t : tables)
            all.push_back(t->d.get());
        for (JetTableWriter::State* t : all)
            t->flushPage();

        // Map rows first (they may append bitmap pages), then the pages that hold them.
        const PageSink sink = [this](const Page& p) { return file.append(p); };
        std::vector<Bytes> mapRows;
        for (JetTableWriter::State* t : all) {
            mapRows.push_back(usageMap(t->dataPages, sink));
            // Only the last page can be expected to have room, since the earlier ones were closed
            // when a row no longer fitted. A table without pages gets an empty map.
            const std::span<const std::uint32_t> last =
                t->dataPages.empty() ? std::span<const std::uint32_t>() : std::span(t->dataPages).last(1);
            mapRows.push_back(usageMap(last, sink));
            for (const ColumnSlot& s : t->layout.columnSlots)
                if (s.type == ColumnType::Memo || s.type == ColumnType::Ole) {
                    // Two empty maps per Memo or OLE column, used and free, because long values
                    // stay inside the row and own no pages.
                    mapRows.push_back(usageMap({}, sink));
                    mapRows.push_back(usageMap({}, sink));
                }
        }
        std::vector<std::uint32_t> pointers;
        DataPage mapPage(0);
        for (const Bytes& row : mapRows) {
            if (!mapPage.fits(int(row.size()))) {
                file.append(mapPage.seal());
                mapPage.reset(0);
            }
            // The map page has not been appended yet, so the file's page count is the number it
            // will get, and the rows already on it give this row's index. With 40 pages in the
            // file and three rows on the map page, the pointer is page 40, row 3. Nothing else may
            // be appended in between.
            pointers.push_back(rowPointer(file.pageCount(), mapPage.rowCount()));
            std::memcpy(mapPage.reserve(int(row.size())), row.data(), row.size());
        }
        // There is a rest to write here in any case, since the system tables alone contribute map
        // rows.
        file.append(mapPage.seal());
        file.flush();

        // Takes the pointers in the order the map rows were made: used and free map of the table,
        // then a pair for each Memo or OLE column. A table with one Memo column uses four. Both
        // loops must change together.
        std::size_t next = 0;
        for (JetTableWriter::State* t : all) {
            TdefFields f;
            f.rowCount = std::uint32_t(t->rows);
            f.usedMap = pointers[next++];
            f.freeMap = pointers[next++];
            for (const ColumnSlot& s : t->layout.columnSlots)
                if (s.type == ColumnType::Memo || s.type == ColumnType::Ole) {
                    LongValueMaps m;
                    m.columnNumber = s.number;
                    m.usedMap = pointers[next++];
                    m.freeMap = pointers[next++];
                    f.longValueMaps.push_back(m);
                }
            const std::vector<Page> pages = tdefPages(tdefBody(t->layout, f), t->tdefPages);
            for (std::size_t i = 0; i < pages.size(); ++i)
                file.patch(t->tdefPages[i], pages[i]);
        }
        // Comes after the last append, so the page count it is given is final.
        file.patch(1, globalUsageMapPage(file.pageCount()));
        file.patch(0, headerPage(created));
        file.commit();
    }
};

JetWriter::JetWriter(const QString& path, JetWriterOptions options)
    : d(std::make_unique<Impl>(path, options)) {}

// Defined here, where Impl is complete, as unique_ptr needs. A writer destroyed without finish()
// leaves the target as it was.
JetWriter::~JetWriter() = default;

const QString& JetWriter::path() const noexcept {
    return d->path;
}

// Names are compared without regard to case and against the system tables too, so "msysobjects" is
// refused.
JetTableWriter& JetWriter::addTable(const QString& name, const QVector<JetColumnSpec>& columns) {
    if (d->finished)
        throw DbError(QStringLiteral("Die Datei \"%1\" ist bereits geschrieben.").arg(d->path));
    if (name.isEmpty() || name.size() > 64)
        throw DbError(QStringLiteral("Ungültiger Tabellenname \"%1\".").arg(name));
    auto clash = [&](const std::unique_ptr<JetTableWriter>& t) {
        return t->def().name.compare(name, Qt::CaseInsensitive) == 0;
    };
    if (std::any_of(d->system.begin(), d->system.end(), clash) ||
        std::any_of(d->tables.begin(), d->tables.end(), clash))
        throw DbError(QStringLiteral("Die Tabelle \"%1\" gibt es schon.").arg(name));
    // The vector holds pointers, so the returned reference survives later addTable() calls and
    // stays valid as long as the JetWriter.
    d->tables.push_back(d->makeTable(name, columns, false));
    return *d->tables.back();
}

void JetWriter::finish() {
    if (d->finished)
        throw DbError(QStringLiteral("Die Datei \"%1\" ist bereits geschrieben.").arg(d->path));
    // Set before the work starts, so finish() cannot be repeated after a failure; a second run
    // would add the catalog rows again.
    d->finished = true;
    d->finish();
}

} // namespace korax::db
