/*
 * Writes one table of the --db database to the output as CSV. The command goes through
 * parseOptions for the table name and openDatabaseOption for the file, then takes a single
 * snapshot, from which both the header line and the rows come.
 */
#include "base/db_error.h"
#include "cli/cli_common.h"
#include "cli/command.h"
#include "cli/db_option.h"
#include "text/csv_format.h"

namespace korax::cli {
namespace {

int runDump(Context& ctx) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("TABELLE"), QStringLiteral("der Name der Tabelle"));
    const QStringList given = parseOptions(parser, ctx, 1);
    // parseOptions caps the arguments at one, so this catches the missing name.
    if (given.size() != 1)
        throw CliFailure{QStringLiteral("Aufruf: korax2web-cli --db DATEI dump TABELLE"), Usage};
    const auto db = openDatabaseOption(ctx);
    const QString& name = given.front();
    try {
        const auto data = db->snapshot(name);
        const auto& columns = data->def().columns;
        QString line;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            // The comma goes before each column but the first: three columns give two commas and
            // none at the end.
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
        // Lines streamed before the error stay in the output.
        throw CliFailure{e.message()};
    }
    return Ok;
}

const Registration registration("dump", "dump TABELLE           die Zeilen einer Tabelle als CSV",
                                "korax2web-cli --db trakondatv1.mdb dump rennen > rennen.csv", runDump);

} // namespace
} // namespace korax::cli
