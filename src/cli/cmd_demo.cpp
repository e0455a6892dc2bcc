#include "cli/cli_common.h"
#include "demo/race_generator.h"
#include "race/schema.h"
#include "report/report.h"

#include <QDir>
#include <algorithm>

namespace korax::cli {
namespace {

namespace stints = race::schema::fahrerlaufergtab;

// The race's highest lane, as the window's lane count would be set for it.
int laneCountOf(qint32 raceId, race::RaceFile& file) {
    db::DataSource& dataKorax = file.dataKorax;
    dataKorax.setRecordSource(db::Query::from(stints::table)
                                  .where(stints::rennenId, race::keyValue(file.koraxVers, raceId))
                                  .orderedBy({stints::spurNr}));
    dataKorax.refresh();
    double lanes = 0;
    for (; !dataKorax.eof(); dataKorax.moveNext()) {
        const base::Value spur = dataKorax.field(stints::spurNr);
        lanes = std::max(lanes, race::keyNumber(spur));
    }
    return int(lanes);
}

// A generated race database and the full report of its newest race, in a folder of its own
// where the window and the command line can be started on it.
int demo(Context& ctx) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("ORDNER"),
                                 QStringLiteral("der Ordner (ohne ihn korax2web-demo)"));
    const QStringList given = parseOptions(parser, ctx, 1);
    const QString folder =
        QDir::current().absoluteFilePath(given.isEmpty() ? QStringLiteral("korax2web-demo") : given.front());
    if (!QDir().mkpath(folder))
        throw CliFailure{QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                             .arg(QDir::toNativeSeparators(folder))};

    // The name the window opens by default.
    const QString dbPath = QDir(folder).filePath(QStringLiteral("trakondatv1.mdb"));
    demo::generateRaceDatabase(dbPath, demo::RaceGeneratorOptions::demo());

    Session s;
    Context demoCtx{dbPath, {}, ctx.out, ctx.err};
    openSession(s, demoCtx, std::nullopt, Detail::Skip);
    const auto raceId = s.raceId();
    if (!raceId)
        throw CliFailure{QStringLiteral("Die erzeugte Datenbank enthält kein Rennen.")};

    // Every section: both tables, the top 20 (not the track records, which share its switch),
    // the three overviews and the stint details. The stored settings stay untouched.
    session::Parameters& p = s.parameters;
    p.chk.fill(1);
    p.spuren = QString::number(laneCountOf(*raceId, s.file));
    p.ordner = folder;

    browser::lbRennen_FelderFuellen(s.detail, browser::detailInputs(p, *raceId, s.decimalSeparator), s.file);
    // The report takes the race fields as the fill left them.
    const report::ReportResult result = report::writeReport(report::reportInputs(commandInputs(s)), s.file);
    ctx.out << QDir::toNativeSeparators(result.filePath) << '\n';
    return Ok;
}

const Registration
    reg("demo", "demo [ORDNER]   eine erzeugte Renndatenbank mit dem vollen Bericht ihres neuesten Rennens",
        "korax2web-cli demo vorführung", demo);

} // namespace
} // namespace korax::cli
