#include "app/parameters.h"
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "cli/command.h"
#include "db/data_source.h"
#include "db/number_text.h"
#include "db/query.h"
#include "db/race_generator.h"
#include "db/schema.h"
#include "report/number_format.h"
#include "report/report.h"

#include <QDir>
#include <algorithm>

namespace korax::cli {
namespace {

namespace stints = db::schema::fahrerlaufergtab;

// The same seed gives the same database on every machine. This one puts all six races on the
// generator's tracks of 4 to 6 lanes, the size of most club tracks.
constexpr std::uint64_t kDemoSeed = 55;
constexpr int kDemoRaces = 6;

// The race's highest lane, as the window's lane count would be set for it.
int laneCountOf(qint32 raceId, int koraxVers, db::DataSource& dataKorax) {
    dataKorax.setRecordSource(db::Query::from(stints::table)
                                  .where(stints::rennenId, db::keyValue(koraxVers, raceId))
                                  .orderedBy({stints::spurNr}));
    dataKorax.refresh();
    double lanes = 0;
    for (; !dataKorax.eof(); dataKorax.moveNext()) {
        const db::Value spur = dataKorax.field(stints::spurNr);
        lanes = std::max(lanes, spur.isText() ? db::leadingNumber(spur.textValue()) : spur.toDouble());
    }
    return int(lanes);
}

int runDemo(Context& ctx) {
    if (ctx.arguments.size() > 1)
        throw CliFailure{QStringLiteral("Zu viele Argumente.\nAufruf: korax2web-cli demo [ORDNER]"), Usage};
    const QString folder = QDir::current().absoluteFilePath(
        ctx.arguments.isEmpty() ? QStringLiteral("korax2web-demo") : ctx.arguments.front());
    if (!QDir().mkpath(folder))
        throw CliFailure{QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.")
                             .arg(QDir::toNativeSeparators(folder))};

    // The file name the window opens by default, so that the window can be started right there.
    const QString dbPath = QDir(folder).filePath(QStringLiteral("trakondatv1.mdb"));
    db::RaceGeneratorOptions options;
    options.seed = kDemoSeed;
    options.raceCount = kDemoRaces;
    options.schemaVersion = 2;
    db::generateRaceDatabase(dbPath, options);

    db::DataSource dataKorax;
    db::DataSource dataKorax1;
    dataKorax.setDatabaseName(dbPath);
    dataKorax1.setDatabaseName(dbPath);
    const int koraxVers = db::detectKoraxVers(dataKorax.database());

    browser::RaceList lbRennen;
    browser::RennenFuellen(lbRennen, dataKorax);
    const browser::RaceList::Entry* newest = lbRennen.selected();
    if (!newest)
        throw CliFailure{QStringLiteral("Die erzeugte Datenbank enthält kein Rennen.")};

    // Every section: both tables, the top 20 (not the track records, which share its switch),
    // the three overviews and the stint details.
    app::Parameters p;
    p.chk.fill(1);
    p.spuren = QString::number(laneCountOf(newest->id, koraxVers, dataKorax));
    p.ordner = folder;

    report::ReportInputs in;
    in.decimalSeparator = report::systemDecimalSeparator();
    in.koraxVers = koraxVers;
    in.raceId = newest->id;
    in.ausgabePfad = p.ordner;
    in.chkAusgabe = p.chk;
    in.txtMinZeit = p.minZeit;
    in.txtSpuren = p.spuren;
    in.txtAnomalie = p.anomalie;
    in.farben = p.farbe;

    browser::RaceDetail view;
    browser::lbRennen_FelderFuellen(view, {newest->id, koraxVers, p.spuren, in.decimalSeparator}, dataKorax,
                                    dataKorax1);
    in.rennName = view.rennName;
    in.datumZeit = view.datumZeit;
    in.rennID = view.rennID;
    in.strecke = view.strecke;
    in.typ = view.typ;
    in.modus = view.modus;
    in.zeit = view.zeit;

    const report::ReportResult result = report::writeReport(in, dataKorax, dataKorax1);
    ctx.out << QDir::toNativeSeparators(result.filePath) << "\n";
    return Ok;
}

const Registration registration("demo", "demo [ORDNER]", runDemo);

} // namespace
} // namespace korax::cli
