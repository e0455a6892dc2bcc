#include "base/db_error.h"
#include "cli/command.h"
#include "cli/db_option.h"
#include "text/csv_format.h"

namespace korax::cli {
namespace {

int runDump(Context& ctx) {
    if (ctx.arguments.size() != 1)
        throw CliFailure{QStringLiteral("Aufruf: korax2web-cli --db DATEI dump TABELLE"), Usage};
    const auto db = openDatabaseOption(ctx);
    const QString& name = ctx.arguments.front();
    try {
        const auto data = db->snapshot(name);
        const auto& columns = data->def().columns;
        QString line;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c)
                line += QLatin1Char(',');
            line += text::csvName(columns[c].name);
        }
        ctx.out << line << '\n';
        for (qsizetype r = 0; r < data->rowCount(); ++r) {
            line.clear();
            for (int c = 0; c < int(columns.size()); ++c) {
                if (c)
                    line += QLatin1Char(',');
                line += text::csvField(data->value(r, c));
            }
            ctx.out << line << '\n';
        }
    } catch (const base::DbError& e) {
        throw CliFailure{e.message()};
    }
    return Ok;
}

const Registration registration("dump", "dump TABELLE           die Zeilen einer Tabelle als CSV", runDump);

} // namespace
} // namespace korax::cli
