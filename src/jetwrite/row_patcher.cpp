#include "jetwrite/row_patcher.h"

#include "db/database.h"
#include "jet/data_page.h"
#include "jet/db_error.h"
#include "jet/jet_file.h"
#include "jet/jet_table.h"
#include "jet/page_source.h"
#include "jet/row_decoder.h"
#include "jet/text_codec.h"
#include "jet/typed_text.h"
#include "jetwrite/file_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <bit>
#include <cstring>
#include <map>

namespace korax::db {
namespace {

const QString kNothingWritten = QStringLiteral(" Nichts wurde geschrieben.");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void storeU16(std::uint8_t* p, std::uint16_t v) noexcept {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void storeU32(std::uint8_t* p, std::uint32_t v) noexcept {
    storeU16(p, std::uint16_t(v));
    storeU16(p + 2, std::uint16_t(v >> 16));
}
void storeU64(std::uint8_t* p, std::uint64_t v) noexcept {
    storeU32(p, std::uint32_t(v));
    storeU32(p + 4, std::uint32_t(v >> 32));
}

// Fixed numbers need no other page; a row that asks for one is none of ours.
class NoPages final : public PageSource {
public:
    ByteView page(std::uint32_t) const override { throw FormatError{"no other page while patching"}; }
};

// The stored bytes of a value in its column's own type.
bool encodeFixed(const ColumnDef& c, const Value& v, std::uint8_t* out) {
    using K = Value::Kind;
    switch (c.type) {
    case ColumnType::Byte:
        if (v.kind() != K::Byte)
            return false;
        out[0] = std::uint8_t(v.integer());
        return true;
    case ColumnType::Integer:
        if (v.kind() != K::Int16)
            return false;
        storeU16(out, std::uint16_t(std::int16_t(v.integer())));
        return true;
    case ColumnType::LongInteger:
        if (v.kind() != K::Int32)
            return false;
        storeU32(out, std::uint32_t(std::int32_t(v.integer())));
        return true;
    case ColumnType::Currency:
        if (v.kind() != K::Currency)
            return false;
        storeU64(out, std::uint64_t(v.integer()));
        return true;
    case ColumnType::Single:
        if (v.kind() != K::Single)
            return false;
        storeU32(out, std::bit_cast<std::uint32_t>(float(v.real())));
        return true;
    case ColumnType::Double:
        if (v.kind() != K::Double)
            return false;
        storeU64(out, std::bit_cast<std::uint64_t>(v.real()));
        return true;
    default:
        return false;
    }
}

struct PendingPage {
    QByteArray original; // decoded, as the snapshot read it
    QByteArray patched;  // decoded
};

} // namespace

struct RowPatcher::Impl {
    QString path;
    Database db;
    std::shared_ptr<JetFile> header; // format and database key
    std::shared_ptr<const TextCodec> text;

    explicit Impl(const QString& p)
        : path(p), db(p), header(JetFile::open(p)),
          text(std::make_shared<TextCodec>(header->version(), header->codePage())) {}

    [[noreturn]] void refuse(const QString& message) const { throw DbError(message + kNothingWritten); }

    int prepare(RowPatcher& patcher, const RowPatchRequest& request,
                std::map<std::uint32_t, PendingPage>& pages);

    void writePages(const std::map<std::uint32_t, PendingPage>& pages,
                    const std::function<void()>& beforeWrite);
};

RowPatcher::RowPatcher(const QString& databasePath) : d(std::make_unique<Impl>(databasePath)) {}

RowPatcher::~RowPatcher() = default;

const TableDef& RowPatcher::table(QStringView name) const {
    const TableDef* def = d->db.table(name);
    if (!def)
        throw DbError(QStringLiteral("Die Tabelle „%1“ gibt es in der Datenbank „%2“ nicht.")
                          .arg(name.toString(), shown(d->path)));
    return *def;
}

const ColumnDef& RowPatcher::patchableColumn(const TableDef& def, QStringView column) const {
    const ColumnDef* c = def.column(column);
    if (!c)
        d->refuse(QStringLiteral("Die Spalte „%1“ gibt es in der Tabelle „%2“ nicht.")
                      .arg(column.toString(), def.name));
    // Anything whose length can vary would have to move the row's other bytes.
    if (!c->fixedLength || !isFixedNumberType(c->type))
        d->refuse(
            QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ ist keine Zahl fester Länge und kann nicht an "
                           "Ort und Stelle geändert werden.")
                .arg(c->name, def.name));
    // Its index pages would still hold the old value, and keeping them in step is the engine's.
    if (c->indexed)
        d->refuse(
            QStringLiteral("Die Spalte „%1“ der Tabelle „%2“ gehört zu einem Index und wird deshalb nicht "
                           "in der Datei geändert.")
                .arg(c->name, def.name));
    return *c;
}

int RowPatcher::patch(const RowPatchRequest& request, const std::function<void()>& beforeWrite) {
    return patch(std::span(&request, 1), beforeWrite).front();
}

std::vector<int> RowPatcher::patch(std::span<const RowPatchRequest> requests,
                                   const std::function<void()>& beforeWrite) {
    // Every table once, as one state of the file, whatever the number of requests on it.
    const ReadScope scope(d->db);
    std::map<std::uint32_t, PendingPage> pages;
    std::vector<int> rows;
    for (const RowPatchRequest& r : requests)
        rows.push_back(d->prepare(*this, r, pages));
    if (!pages.empty())
        d->writePages(pages, beforeWrite);
    return rows;
}

int RowPatcher::Impl::prepare(RowPatcher& patcher, const RowPatchRequest& request,
                              std::map<std::uint32_t, PendingPage>& pages) {
    Impl* d = this;
    const TableDef& def = patcher.table(request.table);
    const JetFormat& f = d->header->format();

    struct Target {
        const ColumnDef* column;
        Value value;
        std::uint8_t bytes[8] = {};
    };
    std::vector<Target> targets;
    for (const ColumnAssignment& a : request.assignments) {
        Target t{&patcher.patchableColumn(def, a.column), a.value};
        if (!a.value.isNull() && !encodeFixed(*t.column, a.value, t.bytes))
            throw DbError(
                QStringLiteral("Der Wert für die Spalte „%1“ der Tabelle „%2“ hat nicht den Typ der Spalte.")
                    .arg(t.column->name, def.name) +
                kNothingWritten);
        targets.push_back(std::move(t));
    }
    std::vector<RowKey> keys{{request.keyColumn, request.key}};
    keys.insert(keys.end(), request.moreKeys.begin(), request.moreKeys.end());
    std::vector<int> keyPositions;
    for (const RowKey& k : keys) {
        const ColumnDef* c = def.column(k.column);
        if (!c)
            throw DbError(
                QStringLiteral("Die Spalte „%1“ gibt es in der Tabelle „%2“ nicht.").arg(k.column, def.name));
        keyPositions.push_back(def.columnIndex(c->name));
    }
    const ColumnDef* key = &def.columns[keyPositions.front()];

    const auto data = std::dynamic_pointer_cast<const JetTableSnapshot>(d->db.snapshot(def.name));
    if (!data)
        throw DbError(
            QStringLiteral("Die Tabelle „%1“ kann nicht an Ort und Stelle geändert werden.").arg(def.name));
    // The snapshot's definition is the one its rows were read with.
    const TableDef& now = data->def();
    const RowDecoder decoder(now, f, d->text);
    const NoPages noPages;
    QStringList named;
    for (const RowKey& k : keys)
        named << QStringLiteral("%1 = %2").arg(def.columns[keyPositions[named.size()]].name).arg(k.value);
    const QString rowName = named.join(QStringLiteral(", "));
    for (int& p : keyPositions)
        p = now.columnIndex(def.columns[p].name);
    const auto holds = [&](qsizetype r, int position, qint64 wanted) {
        if (double n = 0; data->number(r, position, n))
            return n == double(wanted);
        const Value v = data->value(r, position);
        return v.isText() && readWholeText(v.textValue()) == wanted;
    };

    int rows = 0;
    for (qsizetype r = 0; r < data->rowCount(); ++r) {
        bool match = true;
        for (std::size_t k = 0; k < keys.size() && match; ++k)
            match = keyPositions[k] >= 0 && holds(r, keyPositions[k], keys[k].value);
        if (!match)
            continue;
        ++rows;

        const JetTableSnapshot::RowLocation at = data->rowLocation(r);
        auto [it, fresh] = pages.try_emplace(at.page);
        if (fresh) {
            it->second.original = data->page(at.page).toByteArray();
            it->second.patched = it->second.original;
        }
        QByteArray& page = it->second.patched;
        // The row's own slot on its page: a row found through a pointer carries the moved flag.
        const DataPage holder{ByteView(it->second.original), f};
        bool plain = false;
        try {
            for (int s = 0; s < holder.rowCount(); ++s) {
                const RowSlot slot = holder.slot(s);
                if (slot.start == at.start && !slot.deleted() && !slot.overflow() && slot.end == at.end)
                    plain = true;
            }
        } catch (const FormatError&) {
            plain = false;
        }
        if (!plain)
            d->refuse(
                QStringLiteral("Die Zeile mit %1 der Tabelle „%2“ wurde von Access auf eine andere Seite "
                               "verschoben; die Spalte „%3“ wird darin nicht geändert.")
                    .arg(rowName, def.name, targets.empty() ? key->name : targets.front().column->name));

        auto* row = reinterpret_cast<std::uint8_t*>(page.data()) + at.start;
        const std::size_t length = std::size_t(at.end - at.start);
        const int columnCount = f.rowCountSize == 1 ? row[0] : loadU16(row);
        const std::size_t maskSize = (std::size_t(columnCount) + 7) / 8;
        if (maskSize + std::size_t(f.rowCountSize) > length)
            d->refuse(
                QStringLiteral("Die Zeile mit %1 der Tabelle „%2“ lässt sich nicht an Ort und Stelle ändern.")
                    .arg(rowName, def.name));
        const std::size_t maskStart = length - maskSize;
        for (const Target& t : targets) {
            const ColumnDef* c = now.column(t.column->name);
            if (!c || c->number != t.column->number || c->fixedOffset != t.column->fixedOffset)
                d->refuse(QStringLiteral("Die Tabelle „%1“ wurde inzwischen umgebaut.").arg(def.name));
            // A column added after the row was written has no bytes in it.
            if (c->number >= columnCount)
                d->refuse(
                    QStringLiteral("Die Zeile mit %1 der Tabelle „%2“ wurde geschrieben, bevor es die Spalte "
                                   "„%3“ gab, und hat keinen Platz für ihren Wert.")
                        .arg(rowName, def.name, c->name));
            const int size = fixedSizeOf(c->type, c->size, true);
            const std::size_t offset = std::size_t(f.rowCountSize) + std::size_t(c->fixedOffset);
            if (offset + std::size_t(size) > maskStart)
                d->refuse(
                    QStringLiteral("Die Zeile mit %1 der Tabelle „%2“ hat keinen Platz für die Spalte „%3“.")
                        .arg(rowName, def.name, c->name));
            std::uint8_t& mask = row[maskStart + std::size_t(c->number) / 8];
            const std::uint8_t bit = std::uint8_t(1u << (c->number % 8));
            if (t.value.isNull()) {
                std::memset(row + offset, 0, std::size_t(size));
                mask = std::uint8_t(mask & ~bit);
            } else {
                std::memcpy(row + offset, t.bytes, std::size_t(size));
                mask = std::uint8_t(mask | bit);
            }
        }
        // The row as any reader will decode it now: the new values, and still a valid row.
        const ByteView patchedRow(row, length);
        try {
            decoder.validate(patchedRow);
            for (const Target& t : targets)
                if (!(decoder.value(patchedRow, now.columnIndex(t.column->name), noPages) == t.value))
                    throw FormatError{"value does not read back"};
        } catch (const FormatError&) {
            d->refuse(
                QStringLiteral("Die Zeile mit %1 der Tabelle „%2“ lässt sich nicht an Ort und Stelle ändern.")
                    .arg(rowName, def.name));
        }
    }
    return rows;
}

void RowPatcher::Impl::writePages(const std::map<std::uint32_t, PendingPage>& pages,
                                  const std::function<void()>& beforeWrite) {
    const QFileInfo info(path);
    // Even where the system would let us (an administrator), a file marked read-only stays so:
    // the file's own marks count, not what this user may do.
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!(info.permissions() & anyWrite))
        refuse(QStringLiteral("Die Datenbank „%1“ ist schreibgeschützt.").arg(shown(path)));

    QFile file(path);
    // Read-write on the existing file: never created, never truncated.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        refuse(QStringLiteral("Die Datenbank „%1“ kann nicht zum Schreiben geöffnet werden: %2.")
                   .arg(shown(path), file.errorString()));

    const qint64 ps = qint64(header->pageSize());
    auto readRaw = [&](std::uint32_t number, QByteArray& into) {
        into.resize(ps);
        return file.seek(qint64(number) * ps) && file.read(into.data(), ps) == ps;
    };
    if (beforeWrite)
        beforeWrite();
    // The pages as they are now, after the last look at who else has the file open.
    std::map<std::uint32_t, QByteArray> stored; // encoded, as they go to the file
    for (const auto& [number, p] : pages) {
        QByteArray now;
        if (!readRaw(number, now))
            refuse(QStringLiteral("Die Seite %1 der Datenbank „%2“ kann nicht gelesen werden.")
                       .arg(number)
                       .arg(shown(path)));
        header->decodePage(number, reinterpret_cast<std::uint8_t*>(now.data()));
        if (now != p.original)
            refuse(
                QStringLiteral("Die Seite %1 der Datenbank „%2“ wurde inzwischen von einem anderen Programm "
                               "geändert.")
                    .arg(number)
                    .arg(shown(path)));
        QByteArray encoded = p.patched;
        // RC4 with the page's key both decodes and encodes.
        header->decodePage(number, reinterpret_cast<std::uint8_t*>(encoded.data()));
        stored.emplace(number, std::move(encoded));
    }

    for (const auto& [number, bytes] : stored) {
        if (!file.seek(qint64(number) * ps) || file.write(bytes) != ps)
            throw DbError(
                QStringLiteral("Die Seite %1 der Datenbank „%2“ konnte nicht geschrieben werden: %3")
                    .arg(number)
                    .arg(shown(path), file.errorString()));
    }
    if (!syncToDisk(file))
        throw DbError(QStringLiteral("Die Datenbank „%1“ konnte nicht auf die Platte geschrieben werden: %2")
                          .arg(shown(path), file.errorString()));
    for (const auto& [number, bytes] : stored) {
        QByteArray back;
        if (!readRaw(number, back) || back != bytes)
            throw DbError(
                QStringLiteral("Die Seite %1 der Datenbank „%2“ steht nach dem Schreiben nicht so in der "
                               "Datei wie geschrieben.")
                    .arg(number)
                    .arg(shown(path)));
    }
    file.close();
}

} // namespace korax::db
