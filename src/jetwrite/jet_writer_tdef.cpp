/*
 * Turns a list of column specs into the bytes of a Jet 4 table definition. layoutTable() validates
 * the specs and fixes each column's place in a row; tdefBody() serialises that layout as one
 * unbroken block, and tdefPages() cuts the block into linked 4 KB pages. tdefPageCount() measures
 * the block beforehand, so that page numbers can be obtained before the final row count and map
 * pointers are known. The functions keep no state between calls; the TableLayout carries
 * everything from the first step to the later ones.
 */
#include "base/db_error.h"
#include "jetwrite/jet_writer_format.h"

#include <algorithm>

namespace korax::jetwrite {

namespace {

constexpr std::uint8_t kFlagFixed = 0x01;
constexpr std::uint8_t kFlagUpdatable = 0x02;
constexpr std::uint8_t kFlagSystem = 0x10; // hidden column that the engine maintains
constexpr std::uint8_t kFlagSid = 0x20;    // holds a security identifier
constexpr std::uint8_t kExtCompressed = 0x01;
// Must equal the bytes tdefBody() appends per column: 1+4+2+2+2+2+2+1+1+4+2+2.
constexpr int kColumnEntryBytes = 25;
constexpr int kTdefHeaderBytes = 63 - 8; // from byte 8 up to the first column entry

// Stored size of a fixed column; 0 for variable ones. Yes/no columns live in the null mask.
int fixedSize(jet::ColumnType t) {
    // The clamp turns a negative answer for types without a fixed size into 0.
    return std::max(0, jet::fixedSizeOf(t, 0, false));
}

// Being noreturn, it lets the default case of the type switch end without a break.
[[noreturn]] void badColumn(const QString& table, const QString& column, const QString& why) {
    throw base::DbError(QStringLiteral("Spalte \"%1\" der Tabelle \"%2\": %3").arg(column, table, why));
}

} // namespace

// Walks the columns once, with fixedBytes and varCount as running totals. Text, LongInteger, Text
// gives variable index 0, then fixed offset 0 with varBefore 1, then variable index 1. Reordering
// columns therefore changes offsets and indices in the stored rows.
TableLayout layoutTable(const QString& name, const QVector<JetColumnSpec>& columns, bool system) {
    if (columns.isEmpty())
        throw base::DbError(QStringLiteral("Die Tabelle \"%1\" hat keine Spalten.").arg(name));
    if (columns.size() > 255)
        throw base::DbError(QStringLiteral("Die Tabelle \"%1\" hat mehr als 255 Spalten.").arg(name));

    TableLayout l;
    l.system = system;
    l.def.name = name;
    for (int i = 0; i < columns.size(); ++i) {
        const JetColumnSpec& wanted = columns[i];
        if (wanted.name.isEmpty() || wanted.name.size() > 64)
            throw base::DbError(QStringLiteral("Die Tabelle \"%1\" hat einen ungültigen Spaltennamen \"%2\".")
                                    .arg(name, wanted.name));
        // Compares with each earlier column; the limit of 255 columns keeps this quadratic search
        // small.
        for (int k = 0; k < i; ++k)
            if (columns[k].name.compare(wanted.name, Qt::CaseInsensitive) == 0)
                badColumn(name, wanted.name, QStringLiteral("der Name kommt zweimal vor"));

        ColumnSlot s;
        s.type = wanted.type;
        s.number = i;
        s.flags = kFlagUpdatable;
        int declared = 0; // col_len of the definition
        switch (wanted.type) {
        case jet::ColumnType::Text:
            if (wanted.length < 1 || wanted.length > 255)
                badColumn(name, wanted.name,
                          QStringLiteral("Textlänge %1 liegt nicht in 1 bis 255").arg(wanted.length));
            s.maxChars = wanted.length;
            // Sized for UCS-2, so 255 characters give 510 bytes. The compressed form is used only
            // when shorter and so fits as well.
            s.size = declared = 2 * wanted.length;
            s.compressible = wanted.compressible;
            break;
        case jet::ColumnType::Binary:
            if (wanted.length < 1 || wanted.length > 510)
                badColumn(name, wanted.name,
                          QStringLiteral("Länge %1 liegt nicht in 1 bis 510").arg(wanted.length));
            s.size = declared = wanted.length;
            break;
        // Memo and OLE leave size and declared length at 0: the definition sets no maximum for
        // them.
        case jet::ColumnType::Memo:
            s.compressible = wanted.compressible;
            break;
        case jet::ColumnType::Ole:
            break;
        case jet::ColumnType::Boolean:
            // The definition records length 1 while s.size stays 0, since the value takes no bytes
            // in the fixed part of a row.
            declared = 1;
            break;
        case jet::ColumnType::Byte:
        case jet::ColumnType::Integer:
        case jet::ColumnType::LongInteger:
        case jet::ColumnType::Single:
        case jet::ColumnType::Currency:
        case jet::ColumnType::Double:
        case jet::ColumnType::DateTime:
        case jet::ColumnType::Guid:
            s.size = declared = fixedSize(wanted.type);
            break;
        default:
            badColumn(name, wanted.name,
                      QStringLiteral("der Typ %1 wird nicht geschrieben").arg(int(wanted.type)));
        }
        if (isFixedType(wanted.type)) {
            s.flags |= kFlagFixed;
            s.varBefore = l.varCount;
            // A yes/no column keeps offset 0 and does not advance fixedBytes, so the next fixed
            // column starts where it would without it.
            if (wanted.type != jet::ColumnType::Boolean) {
                s.fixedOffset = l.fixedBytes;
                l.fixedBytes += s.size;
            }
        } else {
            s.varIndex = l.varCount++;
        }
        if (system) {
            s.flags |= kFlagSystem;
            if (wanted.type == jet::ColumnType::Binary && (wanted.name == u"Owner" || wanted.name == u"SID"))
                s.flags |= kFlagSid;
        }
        if (s.compressible && (wanted.type == jet::ColumnType::Text || wanted.type == jet::ColumnType::Memo))
            s.extFlags |= kExtCompressed;

        jet::ColumnDef c;
        c.name = wanted.name;
        c.type = wanted.type;
        c.number = s.number;
        c.position = i;
        c.size = declared;
        c.fixedLength = isFixedType(wanted.type);
        c.fixedOffset = s.fixedOffset;
        // A fixed column has no index of its own, so the number of variable columns before it goes
        // into the same field; tdefBody() makes the same choice.
        c.varIndex = s.varIndex < 0 ? s.varBefore : s.varIndex;
        c.flags = s.flags;
        // Both vectors grow together, because tdefBody() reads them with one index.
        l.def.columns.push_back(c);
        l.columnSlots.push_back(s);
    }
    l.def.variableColumnCount = l.varCount;
    l.def.maxColumnNumber = int(columns.size());
    l.rowColumns = int(columns.size());
    l.nullMaskBytes = int(jet::nullMaskBytes(std::size_t(columns.size())));
    // Counts only what each row must carry: the two-byte column count, the fixed values and the
    // null mask. Variable data depends on the row and cannot be checked here.
    if (2 + l.fixedBytes + l.nullMaskBytes > kMaxRowBytes)
        throw base::DbError(
            QStringLiteral("Die festen Spalten der Tabelle \"%1\" passen nicht in eine Seite.").arg(name));
    return l;
}

// The order of the appends is the file format. A table with one LongInteger column "Id" takes 55
// header bytes, 25 for the entry, 6 for the name and 2 for the end mark: 88 in all.
Bytes tdefBody(const TableLayout& l, const TdefFields& f) {
    Bytes b;
    b.reserve(kTdefHeaderBytes + l.columnSlots.size() * (kColumnEntryBytes + 40) + 64);
    append32(b, 0); // total length, filled in below
    append32(b, kStructureTag);
    append32(b, f.rowCount);
    append32(b, 0); // next autonumber
    append32(b, 1);
    append32(b, 0); // autonumber of complex columns
    b.insert(b.end(), 8, 0);
    b.push_back(l.system ? 0x53 : 0x4E);
    const auto columnCount = std::uint16_t(l.columnSlots.size());
    append16(b, columnCount); // highest column count a row may have
    append16(b, std::uint16_t(l.varCount));
    append16(b, columnCount);
    append32(b, 0); // logical indexes
    append32(b, 0); // index entries
    append32(b, f.usedMap);
    append32(b, f.freeMap);

    for (int i = 0; i < int(l.columnSlots.size()); ++i) {
        const ColumnSlot& s = l.columnSlots[i];
        b.push_back(std::uint8_t(s.type));
        append32(b, kStructureTag);
        append16(b, std::uint16_t(s.number));
        append16(b, std::uint16_t(s.varIndex < 0 ? s.varBefore : s.varIndex));
        append16(b, std::uint16_t(s.number)); // column id
        append16(b, kSortGeneral);
        append16(b, 0);
        b.push_back(s.flags);
        b.push_back(s.extFlags);
        append32(b, 0);
        append16(b, std::uint16_t(s.fixedOffset));
        append16(b, std::uint16_t(l.def.columns[i].size));
    }
    // Names follow in the order of the entries, each led by its length in bytes, not characters:
    // "Id" is stored with length 4.
    for (const jet::ColumnDef& c : l.def.columns) {
        append16(b, std::uint16_t(2 * c.name.size()));
        for (QChar ch : c.name)
            append16(b, ch.unicode());
    }
    for (const LongValueMaps& m : f.longValueMaps) {
        append16(b, std::uint16_t(m.columnNumber));
        append32(b, m.usedMap);
        append32(b, m.freeMap);
    }
    // Ends the list of long-value maps; column numbers stop at 254, so none can be mistaken for
    // it.
    append16(b, 0xFFFF);
    // Counts the 8 bytes of page head that precede the body, so the 88-byte example stores 96.
    jet::storeU32(b.data(), std::uint32_t(8 + b.size()));
    return b;
}

int tdefPageCount(const TableLayout& l) {
    TdefFields f;
    // Each memo or OLE column adds a 10-byte entry, so empty placeholders give the true size. The
    // fields later passed to tdefBody() need the same number of entries.
    for (const ColumnSlot& s : l.columnSlots)
        if (s.type == jet::ColumnType::Memo || s.type == jet::ColumnType::Ole)
            f.longValueMaps.push_back({});
    constexpr int kPerPage = kPageSize - 8;
    // Rounds up: 4088 bytes fill one page, 4089 need two.
    return int((tdefBody(l, f).size() + kPerPage - 1) / kPerPage);
}

// The loop runs over the page numbers, not the body, so pass as many as tdefPageCount() returned.
// They need not be consecutive, as each page names its successor.
std::vector<Page> tdefPages(const Bytes& body, std::span<const std::uint32_t> pageNumbers) {
    constexpr std::size_t kPerPage = kPageSize - 8;
    std::vector<Page> pages(pageNumbers.size());
    std::size_t done = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Page& p = pages[i];
        p.fill(0);
        p[0] = 0x02;
        p[1] = 0x01;
        const std::size_t chunk = std::min(kPerPage, body.size() - done);
        std::memcpy(&p[8], body.data() + done, chunk);
        done += chunk;
        // Access records the free space minus 8.
        jet::storeU16(&p[2], std::uint16_t(std::max<int>(0, kPageSize - 8 - int(chunk) - 8)));
        // Zero marks the last page of the chain.
        jet::storeU32(&p[4], i + 1 < pages.size() ? pageNumbers[i + 1] : 0);
    }
    return pages;
}

} // namespace korax::jetwrite
