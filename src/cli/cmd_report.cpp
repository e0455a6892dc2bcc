#include "cli/cli_common.h"
#include "report/report.h"

#include <QDir>

namespace korax::cli {
namespace {

// The report of a race as the window writes it, with the stored settings; nothing is opened
// and nothing goes back into the settings store.
int report(Context& ctx) {
    QCommandLineParser parser;
    const QCommandLineOption race = raceOption();
    const QCommandLineOption out = outOption();
    const QCommandLineOption set = setOption();
    parser.addOption(race);
    parser.addOption(out);
    parser.addOption(set);
    parseOptions(parser, ctx);

    Session s;
    s.parameters = loadParameters(parser.values(set));
    if (parser.isSet(out))
        s.parameters.ordner = parser.value(out);
    // The window turns an empty folder into the root of the drive; typed on a command line it
    // is a slip, and the root is no place to drop a report into.
    if (s.parameters.ordner.trimmed().isEmpty())
        throw CliFailure{QStringLiteral("Kein Ausgabeordner angegeben (--out ORDNER)."), Usage};
    openSession(s, ctx, parser.isSet(race) ? std::optional(parser.value(race)) : std::nullopt,
                Detail::RaceFields);

    const report::ReportResult result = report::writeReport(report::reportInputs(commandInputs(s)), s.file);
    ctx.out << QDir::toNativeSeparators(result.filePath) << '\n';
    return Ok;
}

const Registration
    reg("report", "report [--race ID] [--out ORDNER] [--set KEY=VALUE]...   der HTML-Bericht eines Rennens",
        "korax2web-cli --db trakondatv1.mdb report --race 17 --out berichte", report);

} // namespace
} // namespace korax::cli
