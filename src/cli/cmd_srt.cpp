#include "cli/cli_common.h"
#include "export/lap_file.h"

#include <QDir>

namespace korax::cli {
namespace {

// The lap file of a race as the window's hidden command writes it, into the stored output
// folder unless --out names another.
int srt(Context& ctx) {
    QCommandLineParser parser;
    const QCommandLineOption race = raceOption();
    const QCommandLineOption out = outOption();
    parser.addOption(race);
    parser.addOption(out);
    parseOptions(parser, ctx);

    Session s;
    s.parameters = loadParameters({});
    if (parser.isSet(out))
        s.parameters.ordner = parser.value(out);
    // As for the report: an empty folder would put the file into the root of the drive.
    if (s.parameters.ordner.trimmed().isEmpty())
        throw CliFailure{QStringLiteral("Kein Ausgabeordner angegeben (--out ORDNER)."), Usage};
    // The lap file takes only the captions of Strecke and RStart: no lane of fastest laps.
    s.parameters.spuren = QStringLiteral("0");
    openSession(s, ctx, parser.isSet(race) ? std::optional(parser.value(race)) : std::nullopt,
                Detail::RaceFields);

    const exporter::LapFileInputs in = exporter::lapFileInputs(commandInputs(s));
    ctx.out << QDir::toNativeSeparators(exporter::writeLapFile(in, s.file)) << '\n';
    return Ok;
}

const Registration reg("srt", "srt [--race ID] [--out ORDNER]   die Rundendatei Korax2Web.srt eines Rennens",
                       "korax2web-cli --db trakondatv1.mdb srt --race 17 --out runden", srt);

} // namespace
} // namespace korax::cli
