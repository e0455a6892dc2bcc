/*
 * Writes the whole site of a race database into a folder and reports how many files were written,
 * left alone or removed. The options are read first, then writeSite does the work on an opened
 * RaceFile. Its result feeds both the summary line and the exit code.
 */
#include "base/db_error.h"
#include "base/message_text.h"
#include "cli/cli_common.h"
#include "db/file_lookup.h"
#include "publish/static_site.h"

#include <QDir>
#include <QFileInfo>

namespace korax::cli {
namespace {

// The archive, race pages, statistics, reports and lap files as static files in a folder, for
// any web host or to open from disk. A second run writes only what changed.
int site(Context& ctx) {
    QCommandLineParser parser;
    const QCommandLineOption out = outOption();
    const QCommandLineOption set = setOption();
    const SeasonOptions season;
    parser.addOption(out);
    parser.addOption(set);
    season.addTo(parser);
    parseOptions(parser, ctx);
    // The folder has to be named on the command line; the stored output folder is not used as a
    // substitute.
    if (!parser.isSet(out) || parser.value(out).trimmed().isEmpty())
        throw CliFailure{QStringLiteral("Kein Ausgabeordner angegeben (--out ORDNER)."), Usage};

    publish::SiteOptions options;
    options.folder = parser.value(out);
    options.parameters = loadParameters(parser.values(set));
    options.season = season.rules(parser);
    const QString path = existingDatabase(ctx);
    // Lives outside the try block because the summary needs it after the race file is closed.
    publish::SiteResult result;
    try {
        race::RaceFile file;
        file.setDatabaseName(path);
        result = publish::writeSite(options, file);
    } catch (const base::DbError& e) {
        throw CliFailure{e.message()};
    }
    // Failures come back as a list and not as an exception, so the summary still follows them.
    for (const QString& failure : result.failures)
        ctx.err << failure << '\n';
    // Singular and plural: 1 gives "1 Datei", while 0 and 2 give "0 Dateien" and "2 Dateien".
    const auto files = [](int n) {
        return n == 1 ? QStringLiteral("1 Datei") : QStringLiteral("%1 Dateien").arg(n);
    };
    ctx.out << files(result.written) << QStringLiteral(" geschrieben, ") << files(result.left)
            << QStringLiteral(" unverändert gelassen");
    if (result.removed)
        ctx.out << QStringLiteral(", %1 entfernt").arg(result.removed);
    ctx.out << " (" << QDir::toNativeSeparators(options.folder) << ").\n";
    // A single failure is enough for exit code 1, even if other files were written.
    return result.failures.isEmpty() ? Ok : Failure;
}

const Registration
    reg("site",
        "site --out ORDNER [--set KEY=VALUE]... [--points P1,P2,...] [--drop N] [--types TYP,...]   "
        "alle Seiten als statische Dateien",
        "korax2web-cli --db trakondatv1.mdb site --out /var/www/rennen", site);

} // namespace
} // namespace korax::cli
