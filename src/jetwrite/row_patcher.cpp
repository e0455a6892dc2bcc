/*
 * Changes fixed-length numbers in existing rows by overwriting their bytes in the database file.
 * patch() runs prepare() for each request, which finds the matching rows in a snapshot and edits
 * decoded copies of their pages, kept in one map for all requests. There patchRow() alters the
 * bytes and verifyRow() decodes them again. Once every request is through, writePages() opens the
 * file for writing, compares the pages on disk with the originals, then writes, flushes and reads
 * back. Until that comparison has passed only memory has changed, so a refusal leaves the file as
 * it was; errors after it leave out kNothingWritten.
 */
#include "jetwrite/row_patcher.h"

#include "base/db_error.h"
#include "base/typed_text.h"
#include "db/database.h"
#include "jet/byte_order.h"
#include "jet/column_number.h"
#include "jet/data_page.h"
#include "jet/jet_file.h"
#include "jet/jet_table.h"
#include "jet/null_mask.h"
#include "jet/page_source.h"
#include "jet/row_decoder.h"
#include "jet/text_codec.h"
#include "jetwrite/file_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <bit>
#include <cstring>
#include <map>

namespace korax::jetwrite {
namespace {

// The leading space joins this to the sentence before it.
const QString kNothingWritten = QStringLiteral(" Nichts wurde geschrieben.");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Fixed numbers need no other page; a row that asks for one is none of ours.
class NoPages final : public jet::PageSource {
public:
    // As a FormatError this ends in verifyRow() the same way as a row that fails validation: the
    // patch is refused.
    jet::ByteView page(std::uint32_t) const override {
        throw jet::FormatError{"no other page while patching"};
    }
};

// The stored bytes of a value in its column's own type.
bool encodeFixed(const jet::ColumnDef& c, const base::Value& v, std::uint8_t* out) {
    using K = base::Value::Kind;
    // The kind must fit the column exactly, with no widening: an Int16 value for a LongInteger
    // column returns false, which prepare() turns into an error. `out` needs room for eight bytes,
    // the widest case here.
    switch (c.type) {
    case jet::ColumnType::Byte:
        if (v.kind() != K::Byte)
            return false;
        out[0] = std::uint8_t(v.integer());
        return true;
    case jet::ColumnType::Integer:
        if (v.kind() != K::Int16)
            return false;
        // Negative numbers go in as two's complement: -2 is stored as 0xFFFE.
        jet::storeU16(out, std::uint16_t(std::int16_t(v.integer())));
        return true;
    case jet::ColumnType::LongInteger:
        if (v.kind() != K::Int32)
            return false;
        jet::storeU32(out, std::uint32_t(std::int32_t(v.integer())));
        return true;
    case jet::ColumnType::Currency:
        if (v.kind() != K::Currency)
            return false;
        // The 64-bit integer is stored as it is; no scaling happens here.
        jet::storeU64(out, std::uint64_t(v.integer()));
        return true;
    case jet::ColumnType::Single:
        if (v.kind() != K::Single)
            return false;
        // Narrowed to float first, then stored by bit pattern; a plain cast to an integer would
        // drop the fraction.
        jet::storeU32(out, std::bit_cast<std::uint32_t>(float(v.real())));
        return true;
    case jet::ColumnType::Double:
        if (v.kind() != K::Double)
            return false;
        jet::storeU64(out, std::bit_cast<std::uint64_t>(v.real()));
        return true;
    default:
        // Any other type counts as not encodable, so prepare() throws instead of going on with the
        // zeroed bytes of the Target.
        return false;
    }
}

// `original` must stay untouched, since writePages() compares it with the page on disk; `patched`
// gathers the changes of every row and request that falls on the page.
struct PendingPage {
    QByteArray original; // decoded, as the snapshot read it
    QByteArray patched;  // decoded
};

// One column to change and its new value, as the bytes it takes in the row.
struct Target {
    // Not owned: the column definition must stay alive as long as the target is used.
    const jet::ColumnDef* column;
    base::Value value;
    // Stays zero for a Null value, which prepare() does not encode.
    std::uint8_t bytes[8] = {};
};

// Whether the row lies in a slot of its own on the page, as read: a row found through a
// pointer carries the moved flag there.
bool inOwnSlot(const QByteArray& page, const jet::JetFormat& f,
               const jet::JetTableSnapshot::RowLocation& at) {
    const jet::DataPage holder{jet::ByteView(page), f};
    try {
        for (int s = 0; s < holder.rowCount(); ++s) {
            const jet::RowSlot slot = holder.slot(s);
            // Both bounds must match and neither flag may be set; the same bounds in a slot
            // flagged as moved do not count.
            if (slot.start == at.start && !slot.deleted() && !slot.overflow() && slot.end == at.end)
                return true;
        }
    } catch (const jet::FormatError&) {
    }
    // A page whose slots cannot be read ends here too, so its row is refused and not patched.
    return false;
}

} // namespace

// Two views of the same file: `db` gives table definitions and row snapshots, `header` the page
// size, the row format and the decoding of pages that writePages() reads raw.
struct RowPatcher::Impl {
    QString path;
    db::Database db;
    std::shared_ptr<jet::JetFile> header; // format and database key
    std::shared_ptr<const jet::TextCodec> text;

    // Members are initialised in the order of their declaration, so `header` must stay declared
    // before `text`, which takes its version and code page.
    explicit Impl(const QString& p)
        : path(p), db(p), header(jet::JetFile::open(p)),
          text(std::make_shared<jet::TextCodec>(header->version(), header->codePage())) {}

    // Only for use before the first page is written, because the message promises an unchanged
    // file.
    [[noreturn]] void refuse(const QString& message) const { throw base::DbError(message + kNothingWritten); }

    int prepare(RowPatcher& patcher, const RowPatchRequest& request,
                std::map<std::uint32_t, PendingPage>& pages);
    // The stages of one row: the new values written into its bytes and null mask, where the
    // row as it was written has room for them; then the row as any reader will decode it now:
    // the new values, and still a valid row.
    void patchRow(std::uint8_t* row, std::size_t length, const jet::TableDef& now,
                  const std::vector<Target>& targets, const QString& table, const QString& rowName) const;
    void verifyRow(jet::ByteView row, const jet::RowDecoder& decoder, const jet::TableDef& now,
                   const std::vector<Target>& targets, const QString& table, const QString& rowName) const;

    void writePages(const std::map<std::uint32_t, PendingPage>& pages,
                    const std::function<void()>& beforeWrite);
};

RowPatcher::RowPatcher(const QString& databasePath) : d(std::make_unique<Impl>(databasePath)) {}

RowPatcher::~RowPatcher() = default;

const jet::TableDef& RowPatcher::table(QStringView name) const {
    const jet::TableDef* def = d->db.table(name);
    if (!def)
        throw base::DbError(QStringLiteral("Die Tabelle „%1“ gibt es in der Datenbank „%2“ nicht.")
                                .arg(name.toString(), shown(d->path)));
    return *def;
}

// The tests run in the order existence, fixed-length number, index, and the first that fails
// decides the message.
const jet::ColumnDef& RowPatcher::patchableColumn(const jet::TableDef& def, QStringView column) const {
    const jet::ColumnDef* c = def.column(column);
    if (!c)
        d->refuse(QStringLiteral("Die Spalte „%1“ gibt es in der Tabelle „%2“ nicht.")
                      .arg(column.toString(), def.name));
    // Anything whose length can vary would have to move the row's other bytes.
    if (!c->fixedLength || !jet::isFixedNumberType(c->type))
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
    // The call answers one count per request, so front() exists for the single one passed.
    return patch(std::span(&request, 1), beforeWrite).front();
}

std::vector<int> RowPatcher::patch(std::span<const RowPatchRequest> requests,
                                   const std::function<void()>& beforeWrite) {
    // Every table once, as one state of the file, whatever the number of requests on it.
    const db::ReadScope scope(d->db);
    // Shared by all requests, so changes to the same page add up in one copy. Keys are still
    // matched against the snapshot: a value set by an earlier request does not alter which rows a
    // later one finds.
    std::map<std::uint32_t, PendingPage> pages;
    std::vector<int> rows;
    for (const RowPatchRequest& r : requests)
        rows.push_back(d->prepare(*this, r, pages));
    // A refusal in prepare() throws past this point, so pages are written only when every request
    // could be prepared. With no matching row beforeWrite does not run either.
    if (!pages.empty())
        d->writePages(pages, beforeWrite);
    return rows;
}

// Resolves the columns and keys, then walks every row of the snapshot and patches each match into
// the copy of its page. Answers the number of matches. The first row that cannot be patched
// throws, which gives up the changes of all requests.
int RowPatcher::Impl::prepare(RowPatcher& patcher, const RowPatchRequest& request,
                              std::map<std::uint32_t, PendingPage>& pages) {
    Impl* d = this;
    const jet::TableDef& def = patcher.table(request.table);
    const jet::JetFormat& f = d->header->format();

    std::vector<Target> targets;
    for (const ColumnAssignment& a : request.assignments) {
        Target t{&patcher.patchableColumn(def, a.column), a.value};
        // Null skips the encoding, so a patchable column of any type accepts it.
        if (!a.value.isNull() && !encodeFixed(*t.column, a.value, t.bytes))
            throw base::DbError(
                QStringLiteral("Der Wert für die Spalte „%1“ der Tabelle „%2“ hat nicht den Typ der Spalte.")
                    .arg(t.column->name, def.name) +
                kNothingWritten);
        targets.push_back(std::move(t));
    }
    // The main key goes first, so keyPositions.front() below belongs to keyColumn.
    std::vector<RowKey> keys{{request.keyColumn, request.key}};
    keys.insert(keys.end(), request.moreKeys.begin(), request.moreKeys.end());
    std::vector<int> keyPositions;
    // Key columns are only read and need not pass patchableColumn(): an indexed or a text column
    // can serve as a key.
    for (const RowKey& k : keys) {
        const jet::ColumnDef* c = def.column(k.column);
        if (!c)
            throw base::DbError(
                QStringLiteral("Die Spalte „%1“ gibt es in der Tabelle „%2“ nicht.").arg(k.column, def.name));
        keyPositions.push_back(def.columnIndex(c->name));
    }
    const jet::ColumnDef* key = &def.columns[keyPositions.front()];

    // Patching needs the page and byte range of each row, which are taken from a JetTableSnapshot;
    // any other kind of snapshot is refused.
    const auto data = std::dynamic_pointer_cast<const jet::JetTableSnapshot>(d->db.snapshot(def.name));
    if (!data)
        throw base::DbError(
            QStringLiteral("Die Tabelle „%1“ kann nicht an Ort und Stelle geändert werden.").arg(def.name));
    // The snapshot's definition is the one its rows were read with.
    const jet::TableDef& now = data->def();
    const jet::RowDecoder decoder(now, f, d->text);
    QStringList named;
    for (const RowKey& k : keys)
        named << QStringLiteral("%1 = %2").arg(def.columns[keyPositions[named.size()]].name).arg(k.value);
    const QString rowName = named.join(QStringLiteral(", "));
    // The rows were read with `now`, where a column may stand at another position than in `def`,
    // so each one is looked up again by name.
    for (int& p : keyPositions)
        p = now.columnIndex(def.columns[p].name);
    // Tries the row's value as a number first, then as text that reads as a whole number, so a key
    // of 17 is found in both forms.
    const auto holds = [&](qsizetype r, int position, qint64 wanted) {
        if (double n = 0; data->number(r, position, n))
            return n == double(wanted);
        const base::Value v = data->value(r, position);
        return v.isText() && base::readWholeText(v.textValue()) == wanted;
    };

    int rows = 0;
    for (qsizetype r = 0; r < data->rowCount(); ++r) {
        bool match = true;
        // The position is tested before holds() uses it as a column index; a negative one means
        // that no row matches. The loop ends at the first key that fails.
        for (std::size_t k = 0; k < keys.size() && match; ++k)
            match = keyPositions[k] >= 0 && holds(r, keyPositions[k], keys[k].value);
        if (!match)
            continue;
        // Counts matches, including rows that already held the new values.
        ++rows;

        const jet::JetTableSnapshot::RowLocation at = data->rowLocation(r);
        // Only the first match on a page loads it. Later rows and requests find the entry and go
        // on with the same copy; loading it again would lose the earlier changes.
        auto [it, fresh] = pages.try_emplace(at.page);
        if (fresh) {
            it->second.original = data->page(at.page).toByteArray();
            it->second.patched = it->second.original;
        }
        // Looks in the page as read, not in the patched copy. Without assignments there is no
        // target column, so the message names the key column.
        if (!inOwnSlot(it->second.original, f, at))
            d->refuse(
                QStringLiteral("Die Zeile mit %1 der Tabelle „%2“ wurde von Access auf eine andere Seite "
                               "verschoben; die Spalte „%3“ wird darin nicht geändert.")
                    .arg(rowName, def.name, targets.empty() ? key->name : targets.front().column->name));
        // The non-const data() detaches `patched` from the buffer it shares with `original`, which
        // therefore keeps the bytes as read.
        auto* row = reinterpret_cast<std::uint8_t*>(it->second.patched.data()) + at.start;
        // `end` is exclusive: a row from 3900 to 3960 has 60 bytes.
        const std::size_t length = std::size_t(at.end - at.start);
        patchRow(row, length, now, targets, def.name, rowName);
        verifyRow(jet::ByteView(row, length), decoder, now, targets, def.name, rowName);
    }
    return rows;
}

// Finds its way from both ends of the row: the column count stands in front, the null mask at the
// very end, and fixed values lie at offsets counted from behind the count. A refusal between two
// targets leaves a half-changed copy, which is dropped with the page map as the exception leaves
// patch().
void RowPatcher::Impl::patchRow(std::uint8_t* row, std::size_t length, const jet::TableDef& now,
                                const std::vector<Target>& targets, const QString& table,
                                const QString& rowName) const {
    const jet::JetFormat& f = header->format();
    // This is the count the row was written with, which can be lower than the table's now; the
    // size of the mask depends on it.
    const int columnCount = f.rowCountSize == 1 ? row[0] : jet::loadU16(row);
    const std::size_t maskSize = jet::nullMaskBytes(std::size_t(columnCount));
    if (maskSize + std::size_t(f.rowCountSize) > length)
        refuse(QStringLiteral("Die Zeile mit %1 der Tabelle „%2“ lässt sich nicht an Ort und Stelle ändern.")
                   .arg(rowName, table));
    // In a row of 40 bytes with a 2-byte count and a 2-byte mask, the mask starts at 38 and values
    // may use bytes 2 to 37.
    const std::size_t maskStart = length - maskSize;
    for (const Target& t : targets) {
        const jet::ColumnDef* c = now.column(t.column->name);
        // The name alone is not enough: with another number the wrong null bit would change, and
        // with another offset the bytes of a different column.
        if (!c || c->number != t.column->number || c->fixedOffset != t.column->fixedOffset)
            refuse(QStringLiteral("Die Tabelle „%1“ wurde inzwischen umgebaut.").arg(table));
        // A column added after the row was written has no bytes in it.
        if (c->number >= columnCount)
            refuse(QStringLiteral("Die Zeile mit %1 der Tabelle „%2“ wurde geschrieben, bevor es die Spalte "
                                  "„%3“ gab, und hat keinen Platz für ihren Wert.")
                       .arg(rowName, table, c->name));
        const int size = jet::fixedSizeOf(c->type, c->size, true);
        // With a 2-byte count, a fixedOffset of 4 puts the value at byte 6 of the row.
        const std::size_t offset = std::size_t(f.rowCountSize) + std::size_t(c->fixedOffset);
        // A value may end exactly where the mask starts, but not reach into it.
        if (offset + std::size_t(size) > maskStart)
            refuse(QStringLiteral("Die Zeile mit %1 der Tabelle „%2“ hat keinen Platz für die Spalte „%3“.")
                       .arg(rowName, table, c->name));
        // Zeroing removes the old number; what marks the value as Null is the mask bit cleared
        // below.
        if (t.value.isNull())
            std::memset(row + offset, 0, std::size_t(size));
        else
            std::memcpy(row + offset, t.bytes, std::size_t(size));
        // A set bit means that the column has a value, so Null clears it.
        jet::setNullMaskBit(row + maskStart, c->number, !t.value.isNull());
    }
}

void RowPatcher::Impl::verifyRow(jet::ByteView row, const jet::RowDecoder& decoder, const jet::TableDef& now,
                                 const std::vector<Target>& targets, const QString& table,
                                 const QString& rowName) const {
    const NoPages noPages;
    try {
        decoder.validate(row);
        // Two assignments that give one column different values are refused here, since the row
        // holds only the last one written.
        for (const Target& t : targets)
            if (!(decoder.value(row, now.columnIndex(t.column->name), noPages) == t.value))
                throw jet::FormatError{"value does not read back"};
    } catch (const jet::FormatError&) {
        refuse(QStringLiteral("Die Zeile mit %1 der Tabelle „%2“ lässt sich nicht an Ort und Stelle ändern.")
                   .arg(rowName, table));
    }
}

// Works in two passes: the first checks and encodes every page, the second writes them. Keeping
// them apart means that a page changed by another program is found before any page has been
// written.
void RowPatcher::Impl::writePages(const std::map<std::uint32_t, PendingPage>& pages,
                                  const std::function<void()>& beforeWrite) {
    const QFileInfo info(path);
    // Even where the system would let us (an administrator), a file marked read-only stays so:
    // the file's own marks count, not what this user may do.
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // One write mark, whether of owner, group or others, is enough to go on; whether this user may
    // write shows when the file is opened.
    if (!(info.permissions() & anyWrite))
        refuse(QStringLiteral("Die Datenbank „%1“ ist schreibgeschützt.").arg(shown(path)));

    // Opened unbuffered below, so that the later reads ask the operating system and are not served
    // from a buffer inside QFile.
    QFile file(path);
    // Read-write on the existing file: never created, never truncated.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        refuse(QStringLiteral("Die Datenbank „%1“ kann nicht zum Schreiben geöffnet werden: %2.")
                   .arg(shown(path), file.errorString()));

    const qint64 ps = qint64(header->pageSize());
    // A short read counts as a failure, so a page beyond the end of the file is not accepted. With
    // pages of 4096 bytes, page 3 starts at 12288.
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
        // Decoded in place, because `original` holds decoded bytes.
        header->decodePage(number, reinterpret_cast<std::uint8_t*>(now.data()));
        // The whole page is compared, not just the patched rows: writing it back would undo a
        // change made meanwhile to any other row on it.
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

    // From here on errors are thrown as plain DbErrors, because pages earlier in the map may
    // already be in the file. A write of fewer bytes than a page is an error too.
    for (const auto& [number, bytes] : stored) {
        if (!file.seek(qint64(number) * ps) || file.write(bytes) != ps)
            throw base::DbError(
                QStringLiteral("Die Seite %1 der Datenbank „%2“ konnte nicht geschrieben werden: %3")
                    .arg(number)
                    .arg(shown(path), file.errorString()));
    }
    if (!syncToDisk(file))
        throw base::DbError(
            QStringLiteral("Die Datenbank „%1“ konnte nicht auf die Platte geschrieben werden: %2")
                .arg(shown(path), file.errorString()));
    // Compares encoded bytes with encoded bytes, so nothing needs decoding here.
    for (const auto& [number, bytes] : stored) {
        QByteArray back;
        if (!readRaw(number, back) || back != bytes)
            throw base::DbError(
                QStringLiteral("Die Seite %1 der Datenbank „%2“ steht nach dem Schreiben nicht so in der "
                               "Datei wie geschrieben.")
                    .arg(number)
                    .arg(shown(path)));
    }
    file.close();
}

} // namespace korax::jetwrite
