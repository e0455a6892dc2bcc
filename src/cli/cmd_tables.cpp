/*
 * Prints the table names of the database named by --db, one to a line and in the order
 * tableNames() gives them, and accepts no arguments of its own.
 */
#include "cli/cli_common.h"
#include "cli/command.h"
#include "cli/db_option.h"

namespace korax::cli {
namespace {

int runTables(Context& ctx) {
    QCommandLineParser parser;
    parseOptions(parser, ctx);
    const auto db = openDatabaseOption(ctx);
    for (const QString& name : db->tableNames())
        ctx.out << name << '\n';
    return Ok;
}

const Registration registration("tables", "tables                 die Tabellen der Datenbank, eine je Zeile",
                                "korax2web-cli --db trakondatv1.mdb tables", runTables);

} // namespace
} // namespace korax::cli
