/*
 * Starts the web server on a race database with the listen address, parameters and season rules
 * from the command line. All options are read and the file is looked up before server::serve is
 * called, so a bad value ends the command before the server starts. The call holds the command
 * until the server ends.
 */
#include "base/db_error.h"
#include "base/message_text.h"
#include "cli/cli_common.h"
#include "db/file_lookup.h"
#include "server/serve.h"

#include <QDir>
#include <QFileInfo>

namespace korax::cli {
namespace {

// The pages, the archive and the live board of the database, read-only, until Ctrl+C.
int serve(Context& ctx) {
    QCommandLineParser parser;
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Adresse und Port"),
                                    QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:8080"));
    const QCommandLineOption set = setOption();
    const SeasonOptions season;
    parser.addOption(listen);
    parser.addOption(set);
    season.addTo(parser);
    parseOptions(parser, ctx);

    server::ServeOptions options;
    options.parameters = loadParameters(parser.values(set));
    options.season = season.rules(parser);
    // Passed on unchecked; without --listen it is the option's default, reachable from this
    // machine only.
    options.listen = parser.value(listen);
    options.databasePath = existingDatabase(ctx);
    try {
        server::serve(options, ctx.out);
    } catch (const base::DbError& e) {
        throw CliFailure{e.message()};
    }
    return Ok;
}

const Registration
    reg("serve",
        "serve [--listen HOST:PORT] [--set KEY=VALUE]... [--points P1,P2,...] [--drop N] [--types TYP,...]   "
        "die Seiten und Live-Daten im Netz",
        "korax2web-cli --db trakondatv1.mdb serve --listen 0.0.0.0:8080", serve);

} // namespace
} // namespace korax::cli
