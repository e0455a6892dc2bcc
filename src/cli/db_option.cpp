/*
 * Opens the database for commands that insist on --db; an empty path and a DbError both become a
 * CliFailure with exit code 1.
 */
#include "cli/db_option.h"

#include "base/db_error.h"

namespace korax::cli {

std::unique_ptr<db::Database> openDatabaseOption(const Context& ctx) {
    if (ctx.dbPath.isEmpty())
        throw CliFailure{QStringLiteral("Keine Datenbank angegeben: bitte --db DATEI nennen.")};
    try {
        return std::make_unique<db::Database>(ctx.dbPath);
    } catch (const base::DbError& e) {
        throw CliFailure{e.message()};
    }
}

} // namespace korax::cli
