// Treats the input as a database file image and reads it the way Database does: header,
// catalog, every user table's definition, usage map, rows and every value, twice, so that the
// second pass runs through the reuse of unchanged pages, and once more as a command asks for
// the rows of one value. Any outcome but a clean DbError or FormatError is a finding (the
// sanitizers report the rest).

#include "base/db_error.h"
#include "jet/byte_view.h"
#include "jet/catalog.h"
#include "jet/jet_file.h"
#include "jet/jet_table.h"
#include "jet/text_codec.h"

#include <cstddef>
#include <cstdint>

using namespace korax::base;
using namespace korax::jet;

namespace {

void readAll(const std::shared_ptr<const JetTableSnapshot>& s) {
    for (qsizetype r = 0; r < s->rowCount(); ++r) {
        for (int c = 0; c < int(s->def().columns.size()); ++c) {
            try {
                (void)s->value(r, c);
            } catch (const DbError&) {
            }
            (void)s->isNull(r, c);
            double d = 0;
            (void)s->number(r, c, d);
            (void)s->fixedBytes(r, c);
            (void)s->int32(r, c);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto file = JetFile::fromImage(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                             QStringLiteral("fuzz.mdb"));
        const auto text = std::make_shared<TextCodec>(file->version(), file->codePage());
        TableReader catalog(file, text, QStringLiteral("MSysObjects"), kCatalogPage);
        const auto entries = userTables(*catalog.snapshot());
        int tables = 0;
        for (const CatalogEntry& e : entries) {
            if (++tables > 64)
                break;
            TableReader reader(file, text, e.name, e.tdefPage);
            try {
                const auto first = reader.snapshot();
                readAll(first);
                const auto again = reader.snapshot();
                if (again != first)
                    __builtin_trap(); // nothing changed in between: must be the same object
                // Read as asked, by the first row's value of the first column: the rows that
                // hold it, which are never more than the whole table's.
                if (first->rowCount() > 0 && !first->def().columns.isEmpty()) {
                    const auto narrowed =
                        reader.snapshotWhere(first->def().columns.front().name, first->value(0, 0));
                    if (narrowed->rowCount() > first->rowCount())
                        __builtin_trap();
                    readAll(narrowed);
                }
            } catch (const FormatError&) {
            } catch (const DbError&) {
            }
        }
    } catch (const FormatError&) {
    } catch (const DbError&) {
    }
    return 0;
}
