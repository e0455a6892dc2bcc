/*
 * Creates a Jet 4 database from nothing. The header, the global usage map and the table
 * definitions get their page numbers by reservation up front, while their contents are known only
 * at the end. In between, the table writers put their rows into data pages of one shared page
 * file. finish() then adds the catalogue rows, writes the usage maps, patches the reserved pages
 * and commits; it must be called once, after the last row.
 */
#include "jetwrite/jet_writer.h"

#include "base/db_error.h"
#include "jetwrite/jet_writer_format.h"
#include "jetwrite/jet_writer_state.h"

#include <algorithm>
#include <bit>

namespace korax::jetwrite {

// Whole days count from 30 December 1899, the time is the fraction of a day, and an invalid time
// counts as midnight.
double toOleDays(const QDate& date, const QTime& time) {
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const double days = double(date.toJulianDay() - epoch);
    const double fraction = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / 86400000.0;
    // Before the epoch the fraction points away from zero: 29 December 1899, 06:00 is day -1 and
    // gives -1.25, not -0.75.
    return days >= 0 ? days + fraction : days - fraction;
}

double toOleDays(const QDateTime& dateTime) {
    return toOleDays(dateTime.date(), dateTime.time());
}

namespace {

constexpr std::uint32_t kTablesContainer = 0x0F000001;

} // namespace

// ---------------------------------------------------------------------------------------------
// The file

namespace {

JetColumnSpec sysCol(const char* name, jet::ColumnType type, int length = 255) {
    return {QString::fromLatin1(name), type, length, false};
}

// The system tables as Access creates them, in the order that gives them pages 2 to 5.
struct SystemTable {
    const char* name;
    QVector<JetColumnSpec> columns;
};

// MSysObjects must stay first, since the catalogue is written to system.front(), and its columns
// must keep their places, since writeCatalog() addresses them by number.
std::vector<SystemTable> systemTables() {
    using T = jet::ColumnType;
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

// Ids with the top bit set must become negative to pass the range check of a LongInteger column:
// 0x80000000 turns into -2147483648.
std::int32_t signedId(std::uint32_t id) {
    return std::bit_cast<std::int32_t>(id);
}

} // namespace

// Table states point to the file member, so an Impl must stay where it was built. The writers are
// held by pointer, which keeps the references given out by addTable() valid while the vectors
// grow.
struct JetWriter::Impl {
    QString path;
    double created = 0;
    PageFile file;
    std::vector<std::unique_ptr<JetTableWriter>> system; // MSysObjects first
    std::vector<std::unique_ptr<JetTableWriter>> tables;
    bool finished = false;

    Impl(const QString& p, const JetWriterOptions& options) : path(p), file(p) {
        const QDateTime when = options.created.isValid() ? options.created : QDateTime::currentDateTime();
        created = toOleDays(when);
        file.reserve(); // header
        file.reserve(); // global usage map
        for (const SystemTable& t : systemTables())
            system.push_back(makeTable(QString::fromLatin1(t.name), t.columns, true));
    }

    // Reserves the definition pages before any row exists, because data pages are started with the
    // number of the first one. The row builder keeps a pointer to the layout inside the state,
    // which sits on the heap and does not move with its unique_ptr.
    std::unique_ptr<JetTableWriter> makeTable(const QString& name, const QVector<JetColumnSpec>& columns,
                                              bool isSystem) {
        auto state = std::make_unique<JetTableWriter::State>();
        state->file = &file;
        state->layout = layoutTable(name, columns, isSystem);
        const int pages = tdefPageCount(state->layout);
        for (int i = 0; i < pages; ++i)
            state->tdefPages.push_back(file.reserve());
        state->layout.def.tdefPage = state->tdefPages.front();
        state->row = RowBuilder(&state->layout);
        state->page.reset(state->tdefPages.front());
        return std::unique_ptr<JetTableWriter>(new JetTableWriter(std::move(state)));
    }

    void writeCatalog() {
        JetTableWriter& cat = *system.front();
        const std::int64_t before = cat.rowCount();
        auto entry = [&](const QString& name, std::uint32_t id, std::uint32_t parent, int type,
                         std::uint32_t flags) {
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
        // A table's id is the number of its first definition page; that is how the entry leads to
        // the table.
        for (const auto& t : system)
            entry(t->def().name, t->d->tdefPages.front(), kTablesContainer, 1, kSystemObject);
        const char* containers[] = {"DataAccessPages", "Forms", "Modules", "Reports", "Scripts", "SysRel"};
        // Counts up from 0x80000000 for DataAccessPages to 0x80000005 for SysRel.
        std::uint32_t containerId = 0x80000000;
        for (const char* c : containers)
            entry(QString::fromLatin1(c), containerId++, kRoot, 3, 0);
        for (const auto& t : tables)
            entry(t->def().name, t->d->tdefPages.front(), kTablesContainer, 1, 0);
        // 4 fixed entries, 4 system tables and 6 containers make 14.
        Q_ASSERT(cat.rowCount() - before == 14 + std::int64_t(tables.size()));
    }

    void finish() {
        writeCatalog();
        std::vector<JetTableWriter::State*> all;
        for (const auto& t : system)
            all.push_back(t->d.get());
        for (const auto& t : tables)
            all.push_back(t->d.get());
        // The last, partly filled pages go out first, as the maps below are built from dataPages.
        // The catalogue rows have to be in by now for the same reason.
        for (JetTableWriter::State* t : all)
            t->flushPage();

        // Map rows first (they may append bitmap pages), then the pages that hold them.
        const PageSink sink = [this](const Page& p) { return file.append(p); };
        std::vector<Bytes> mapRows;
        for (JetTableWriter::State* t : all) {
            mapRows.push_back(usageMap(t->dataPages, sink));
            // The free-space map names just the last data page, or none for an empty table.
            const std::span<const std::uint32_t> last =
                t->dataPages.empty() ? std::span<const std::uint32_t>() : std::span(t->dataPages).last(1);
            mapRows.push_back(usageMap(last, sink));
            for (const ColumnSlot& s : t->layout.columnSlots)
                if (s.type == jet::ColumnType::Memo || s.type == jet::ColumnType::Ole) {
                    // Long values stay inline in their rows, so both maps of such a column are
                    // empty.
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
            // pageCount() is the number this map page will get when it is appended, which holds
            // because the loop above has already appended the bitmap pages. With 40 pages in the
            // file the rows get page 40, rows 0, 1 and so on, and after a full page they go on
            // with page 41, row 0.
            pointers.push_back(rowPointer(file.pageCount(), mapPage.rowCount()));
            std::memcpy(mapPage.reserve(int(row.size())), row.data(), row.size());
        }
        file.append(mapPage.seal());
        file.flush();

        // Pointers are taken in the order the first loop pushed the rows. If the first table had
        // one Memo column, it would use 0 to 3 and the next would start at 4.
        std::size_t next = 0;
        for (JetTableWriter::State* t : all) {
            TdefFields f;
            f.rowCount = std::uint32_t(t->rows);
            f.usedMap = pointers[next++];
            f.freeMap = pointers[next++];
            for (const ColumnSlot& s : t->layout.columnSlots)
                if (s.type == jet::ColumnType::Memo || s.type == jet::ColumnType::Ole) {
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
        // Only patches follow the last append, so the page count is final here.
        file.patch(1, globalUsageMapPage(file.pageCount()));
        file.patch(0, headerPage(created));
        file.commit();
    }
};

JetWriter::JetWriter(const QString& path, JetWriterOptions options)
    : d(std::make_unique<Impl>(path, options)) {}

JetWriter::~JetWriter() = default;

const QString& JetWriter::path() const noexcept {
    return d->path;
}

JetTableWriter& JetWriter::addTable(const QString& name, const QVector<JetColumnSpec>& columns) {
    if (d->finished)
        throw base::DbError(QStringLiteral("Die Datei \"%1\" ist bereits geschrieben.").arg(d->path));
    if (name.isEmpty() || name.size() > 64)
        throw base::DbError(QStringLiteral("Ungültiger Tabellenname \"%1\".").arg(name));
    // System names count too and case does not matter, so msysobjects is refused.
    auto clash = [&](const std::unique_ptr<JetTableWriter>& t) {
        return t->def().name.compare(name, Qt::CaseInsensitive) == 0;
    };
    if (std::any_of(d->system.begin(), d->system.end(), clash) ||
        std::any_of(d->tables.begin(), d->tables.end(), clash))
        throw base::DbError(QStringLiteral("Die Tabelle \"%1\" gibt es schon.").arg(name));
    d->tables.push_back(d->makeTable(name, columns, false));
    return *d->tables.back();
}

void JetWriter::finish() {
    if (d->finished)
        throw base::DbError(QStringLiteral("Die Datei \"%1\" ist bereits geschrieben.").arg(d->path));
    // Set before the work starts: after a failure halfway, a second run would add the catalogue
    // rows again.
    d->finished = true;
    d->finish();
}

} // namespace korax::jetwrite
