// The statistics routes on generated archives of both schema versions: each API answer is the
// statistics library's JSON for the same driver, season or track, and its numbers are the
// definitions as the test finds them the plain way (every lap's driver asked of the driver
// lookup, every result scored by hand). Names in addresses are percent-encoded UTF-8, matched as
// the engine compares texts; unknown ones are 404 with the German JSON error; the pages and the
// CSV downloads answer for every name.

#include "base/number_text.h"
#include "base/value_compare.h"
#include "db/data_source.h"
#include "db/database.h"
#include "demo/race_generator.h"
#include "race/schema.h"
#include "race/stint_lookups.h"
#include "server/server_harness.h"
#include "stats/archive.h"
#include "stats/drivers.h"
#include "stats/lap_rules.h"
#include "stats/race_laps.h"
#include "stats/standings.h"
#include "stats/stats_json.h"
#include "stats/tracks.h"
#include "web/links.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace korax;
using namespace korax::server::test;

namespace {

// The result is a key under which two texts are equal when the engine holds them equal, so it can
// serve in a std::map where plain QString comparison would keep spellings apart. The dereference
// and std::get rely on equalityKey yielding a string for a text value.
QString folded(const QString& s) {
    return std::get<QString>(*base::equalityKey(base::Domain::Text, base::Value::text(s)));
}

// Rounding instead of cutting keeps a key that arrives as 2.9999999 at 3; a plain int conversion
// would make it 2 and miss its map entry.
int number(const base::Value& v) {
    return int(std::lround(race::keyNumber(v)));
}

// The prefix goes in as written, so its slashes stay separators, and the name alone is encoded.
// toLatin1 loses nothing because percent-encoded text is plain ASCII.
QByteArray path(const char* prefix, const QString& name) {
    return QByteArray(prefix) + web::percentEncoded(name).toLatin1();
}

// Each test gets its own generated file, a library view of it and a running server on it, so
// expected and served values come from the same data. The parameter is the schema version. Members
// are destroyed in reverse order, so the server and the source go before the temporary directory
// that holds their file.
class StatsRoutes : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("archiv.mdb"));
        demo::RaceGeneratorOptions options;
        // A fixed seed keeps the names and results the same from run to run, so a failure can be
        // repeated.
        options.seed = 7;
        options.raceCount = 8;
        options.runMinutes = 1;
        options.schemaVersion = GetParam();
        // The file has to be written before the source reads it and the server starts on it. The
        // version must be the one passed to Archive::read below.
        demo::generateRaceDatabase(file, options);
        source.setDatabaseName(file);
        archive = stats::Archive::read(source, GetParam());
        server = std::make_unique<TestServer>(file);
    }

    // The status is checked with EXPECT, since a gtest ASSERT cannot be used in a function that
    // returns a value. After a wrong status the caller goes on with whatever body came back.
    QByteArray body(const QByteArray& p, int status = 200) {
        const Response r = get(server->port(), p);
        EXPECT_EQ(r.status, status) << p.toStdString();
        return r.body;
    }

    QTemporaryDir dir;
    QString file;
    db::DataSource source;
    stats::Archive archive;
    std::unique_ptr<TestServer> server;
    // Limits from default parameters. The byte comparisons hold as long as the server judges laps
    // by the same limits, so a change to its defaults has to reach this line too.
    const stats::LapRules rules = stats::LapRules::of(session::Parameters{});
};

// The expected text is built by the same JSON functions, so this proves the routing and the choice
// of driver, season or track, not the numbers themselves. Those are checked from the raw rows in
// the next two tests.
TEST_P(StatsRoutes, EachAnswerIsTheStatisticsOfTheSameDriverSeasonAndTrack) {
    EXPECT_EQ(body("/api/drivers"), stats::driverListJson(archive, stats::driverList(archive)));
    EXPECT_EQ(body("/api/tracks"), stats::trackListJson(archive, stats::trackList(archive)));
    // With a single driver, a route that gave everyone the same page would pass unnoticed.
    ASSERT_GE(archive.drivers().size(), 2);
    for (int d = 0; d < archive.drivers().size(); ++d) {
        const QString& name = archive.drivers()[d].name;
        EXPECT_EQ(body(path("/api/drivers/", name)),
                  stats::driverPageJson(archive, stats::driverPage(archive, source, d, rules)))
            << name.toStdString();
    }
    const QVector<int> years = stats::seasons(archive);
    ASSERT_FALSE(years.isEmpty());
    for (int y : years)
        EXPECT_EQ(
            body("/api/standings/" + QByteArray::number(y)),
            stats::standingsJson(archive, stats::standings(archive, source, y, stats::SeasonRules{}, rules)));
    for (int t = 0; t < archive.tracks().size(); ++t)
        EXPECT_EQ(body(path("/api/tracks/", archive.tracks()[t].name)),
                  stats::trackPageJson(archive, stats::trackPage(archive, source, t, rules)));
}

TEST_P(StatsRoutes, PersonalBestsAndPointsAreTheDefinitionsFoundThePlainWay) {
    namespace laps = race::schema::zeittab;
    namespace rennen = race::schema::rennen;
    namespace ergebnis = race::schema::ergebnis;
    // The lookup has a source of its own, so that whatever it does there cannot move the row at
    // which the walk over the laps stands.
    db::DataSource walk, lookup;
    walk.setDatabaseName(file);
    lookup.setDatabaseName(file);
    // One read of the file for all the lookups, as a report makes them: where the file's times
    // vouch for nothing (a share, Windows), each lookup would read the table again.
    const db::ReadScope scope(walk.database(), db::ReadScope::Reading::Whole);
    // Filled first, because lap and result rows carry just the race id, while track, type and year
    // stand in the race row.
    std::map<int, QString> trackOfRace, typeOfRace;
    std::map<int, int> yearOfRace;
    walk.setRecordSource(db::Query::from(rennen::table));
    walk.refresh();
    for (; !walk.eof(); walk.moveNext()) {
        const int id = number(walk.field(rennen::id));
        trackOfRace[id] = folded(walk.field(rennen::bahnName).textValue());
        typeOfRace[id] = walk.field(rennen::rennTyp).textValue();
        // The date text begins with day and month, so the year starts at index 6: "14.03.2019"
        // gives 2019.
        yearOfRace[id] = walk.field(rennen::datum).textValue().mid(6, 4).toInt();
    }
    // The fastest clean lap of each driver, track and lane.
    std::map<std::tuple<QString, QString, int>, double> bests;
    walk.setRecordSource(db::Query::from(laps::table));
    walk.refresh();
    for (; !walk.eof(); walk.moveNext()) {
        const base::Value zeit = walk.field(laps::rundenZeit), chaos = walk.field(laps::chaosrunde);
        if (zeit.isNull() || chaos.isNull() || chaos.toDouble() != 0 || zeit.toDouble() < rules.minZeit ||
            zeit.toDouble() > rules.anomalie)
            continue;
        // Race, heat, lane and run-through together name the stint, and the driver is found
        // through it for every single lap. That is slow but independent of the way the library
        // assigns laps.
        const race::StintKey key{walk.field(laps::rennenId), walk.field(laps::laufNr),
                                 walk.field(laps::spurNr), walk.field(laps::durchgang)};
        // The track is already folded in trackOfRace. A lap whose race is not in the table makes
        // at() throw, which fails the test instead of passing over the row.
        const auto k = std::make_tuple(folded(race::GetFahrer(lookup, key)),
                                       trackOfRace.at(number(key.rennenId)), number(key.spurNr));
        // The first lap of a key is inserted, later ones can only lower it: 7.4, 7.1, 7.3 leaves
        // 7.1.
        const auto [it, added] = bests.try_emplace(k, zeit.toDouble());
        if (!added)
            it->second = std::min(it->second, zeit.toDouble());
    }
    // Guards against a test that passes because no page listed any best.
    int checked = 0;
    for (const stats::Driver& d : archive.drivers()) {
        const QJsonObject page = QJsonDocument::fromJson(body(path("/api/drivers/", d.name))).object();
        for (const QJsonValue b : page[u"personal_bests"].toArray()) {
            const QJsonObject o = b.toObject();
            // The driver part comes from the archive's own key, which must therefore have the same
            // form as folded() gives, or no entry would be found.
            const auto k = std::make_tuple(d.key, folded(o[u"track"].toString()), o[u"lane"].toInt());
            ASSERT_TRUE(bests.count(k)) << d.name.toStdString();
            // Compared exactly, without a tolerance, so the JSON must write the time with enough
            // digits to read back as the same double.
            EXPECT_EQ(o[u"time"].toDouble(), bests.at(k)) << d.name.toStdString();
            // Taking the entry out makes a second listing of the same best fail at the ASSERT
            // above, and whatever remains at the end is a best that no page showed.
            bests.erase(k);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(bests.empty()) << "personal bests the API left out: " << bests.size();

    // Points by place from the default table, Null places and places beyond it 0, each driver's
    // best placed result of a race.
    const int points[] = {10, 8, 6, 5, 4, 3, 2, 1};
    std::map<std::pair<int, QString>, std::map<int, int>> best; // (year, driver) -> race -> place
    walk.setRecordSource(db::Query::from(ergebnis::table));
    walk.refresh();
    for (; !walk.eof(); walk.moveNext()) {
        const int race = number(walk.field(ergebnis::rennenId));
        // Results of other race types, and those whose race is unknown, earn nothing and do not
        // count as a race driven.
        if (!typeOfRace.count(race) || folded(typeOfRace.at(race)) != folded(QStringLiteral("Rennen")))
            continue;
        const base::Value place = walk.field(ergebnis::endplazierung);
        // 0 stands for "no place" and must not be taken for a place better than 1, hence the p > 0
        // test below.
        const int p = place.isNull() ? 0 : number(place);
        auto& of = best[{yearOfRace.at(race), folded(walk.field(ergebnis::fahrer).textValue())}];
        const auto it = of.find(race);
        // The first row is stored even without a place, so the race counts for the driver. After
        // that a real place replaces 0 or a worse one: Null, 5, 3, 4 goes 0, 5, 3, 3 and ends at
        // third place, 6 points.
        if (it == of.end() || (p > 0 && (it->second == 0 || p < it->second)))
            of[race] = p;
    }
    ASSERT_FALSE(best.empty());
    for (const auto& [who, races] : best) {
        // Places 1, 9 and Null give 10 + 0 + 0 = 10 points over three races; the race count
        // compared below includes the two without points.
        int sum = 0;
        for (const auto& [race, p] : races)
            sum += p >= 1 && p <= 8 ? points[p - 1] : 0;
        const QJsonObject table =
            QJsonDocument::fromJson(body("/api/standings/" + QByteArray::number(who.first))).object();
        bool found = false;
        // The loop does not stop at the first match, so a driver listed twice has both rows
        // checked.
        for (const QJsonValue row : table[u"standings"].toArray())
            if (folded(row.toObject()[u"driver"].toString()) == who.second) {
                found = true;
                EXPECT_EQ(row.toObject()[u"points"].toInt(), sum) << who.second.toStdString();
                EXPECT_EQ(row.toObject()[u"races"].toInt(), int(races.size()));
            }
        EXPECT_TRUE(found) << who.second.toStdString();
    }
}

// Per track (BahnName as the engine compares texts) its races, the dates of its oldest and
// newest race, and the lanes that a stint of its races was driven on, counted from the rows.
TEST_P(StatsRoutes, TheTrackListIsTheRacesAndStintsCountedThePlainWay) {
    namespace rennen = race::schema::rennen;
    namespace stints = race::schema::fahrerlaufergtab;
    struct Counted {
        int races = 0;
        QString first, last; // YYYY-MM-DD
        std::set<int> lanes;
    };
    std::map<QString, Counted> tracks;
    std::map<int, QString> trackOfRace;
    db::DataSource walk;
    walk.setDatabaseName(file);
    walk.setRecordSource(db::Query::from(rennen::table));
    walk.refresh();
    for (; !walk.eof(); walk.moveNext()) {
        const QString track = folded(walk.field(rennen::bahnName).textValue());
        const QString d = walk.field(rennen::datum).textValue();
        // "14.03.2019" becomes "2019-03-14", a form whose text order is the order of the dates, so
        // < and std::max find the oldest and newest.
        const QString date = d.mid(6, 4) + u'-' + d.mid(3, 2) + u'-' + d.mid(0, 2);
        trackOfRace[number(walk.field(rennen::id))] = track;
        Counted& c = tracks[track];
        ++c.races;
        // An empty text sorts before every date, so without this test the first date would stay
        // empty. The newest date needs no such test, since any date beats the empty start.
        if (c.first.isEmpty() || date < c.first)
            c.first = date;
        c.last = std::max(c.last, date);
    }
    walk.setRecordSource(db::Query::from(stints::table));
    walk.refresh();
    // This pass needs trackOfRace complete. The set takes each lane once, however many stints were
    // driven on it.
    for (; !walk.eof(); walk.moveNext())
        tracks[trackOfRace.at(number(walk.field(stints::rennenId)))].lanes.insert(
            number(walk.field(stints::spurNr)));
    ASSERT_GE(tracks.size(), 2u);

    const QJsonArray list = QJsonDocument::fromJson(body("/api/tracks")).array();
    // Equal sizes, together with the erase below, make the match one to one: no track missing,
    // none twice.
    EXPECT_EQ(list.size(), qsizetype(tracks.size()));
    for (const QJsonValue v : list) {
        const QJsonObject o = v.toObject();
        const auto it = tracks.find(folded(o[u"name"].toString()));
        ASSERT_NE(it, tracks.end()) << o[u"name"].toString().toStdString();
        EXPECT_EQ(o[u"races"].toInt(), it->second.races);
        EXPECT_EQ(o[u"lanes"].toInt(), int(it->second.lanes.size()));
        EXPECT_EQ(o[u"first_race_date"].toString(), it->second.first);
        EXPECT_EQ(o[u"last_race_date"].toString(), it->second.last);
        tracks.erase(it); // each track once
    }
    // One CRLF per track and one for the header line. A line break inside a quoted field would be
    // counted too.
    EXPECT_EQ(body("/bahnen.csv").count("\r\n"), list.size() + 1);
}

// Asks for each page and its JSON once by the archive's spelling, then in upper and lower case,
// and expects the server's count of answers made to stand still.
TEST_P(StatsRoutes, EverySpellingOfANameIsMadeOnceAndThenKept) {
    const QString track = archive.tracks().front().name, driver = archive.drivers().front().name;
    for (const char* folder : {"/bahnen/", "/api/tracks/"})
        body(path(folder, track));
    for (const char* folder : {"/fahrer/", "/api/drivers/"})
        body(path(folder, driver));
    // Read after the four first requests, which may make answers; the eight that follow must add
    // none.
    const quint64 made = server->routes().answers().made();
    for (const QString& spelling : {track.toUpper(), track.toLower()})
        for (const char* folder : {"/bahnen/", "/api/tracks/"})
            body(path(folder, spelling));
    for (const QString& spelling : {driver.toUpper(), driver.toLower()})
        for (const char* folder : {"/fahrer/", "/api/drivers/"})
            body(path(folder, spelling));
    EXPECT_EQ(server->routes().answers().made(), made) << "each spelling is the kept answer";
}

TEST_P(StatsRoutes, NamesAreMatchedAsTheEngineComparesTextsAndUnknownOnesAre404) {
    const stats::Driver& d = archive.drivers().front();
    const QByteArray spelled = body(path("/api/drivers/", d.name));
    EXPECT_EQ(body(path("/api/drivers/", d.name.toUpper())), spelled);
    EXPECT_EQ(body(path("/api/drivers/", d.name.toLower())), spelled);
    const stats::Track& t = archive.tracks().front();
    EXPECT_EQ(body(path("/api/tracks/", t.name.toUpper())), body(path("/api/tracks/", t.name)));

    // An address with the status and the error text it must give.
    struct Unknown {
        QByteArray path;
        int status;
        QString message;
    };
    // The two odd years would both pass as 2019 under a lenient number parse, yet neither is the
    // plain form of a year. The extra slash in a/b leads to the general message for an unknown
    // address, not the one for an unknown driver.
    for (const Unknown& u : {
             Unknown{"/api/drivers/Niemand%20Hier", 404, QStringLiteral("Diesen Fahrer gibt es nicht.")},
             Unknown{"/api/tracks/Keine%20Bahn", 404, QStringLiteral("Diese Bahn gibt es nicht.")},
             Unknown{"/api/standings/1850", 404, QStringLiteral("Für dieses Jahr gibt es keine Rennen.")},
             Unknown{"/api/standings/2019x", 404, QStringLiteral("Für dieses Jahr gibt es keine Rennen.")},
             Unknown{"/api/standings/02019", 404, QStringLiteral("Für dieses Jahr gibt es keine Rennen.")},
             Unknown{"/api/drivers/a/b", 404, QStringLiteral("Diese Seite gibt es nicht.")},
         }) {
        const Response r = get(server->port(), u.path);
        EXPECT_EQ(r.status, u.status) << u.path.toStdString();
        EXPECT_EQ(r.headers.value("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(QJsonDocument::fromJson(r.body).object()[u"error"].toString(), u.message)
            << u.path.toStdString();
    }
    // Outside /api the same kind of miss is answered with an HTML page, not with JSON.
    const Response page = get(server->port(), "/fahrer/Niemand");
    EXPECT_EQ(page.status, 404);
    EXPECT_TRUE(page.headers.value("content-type").startsWith("text/html"));
}

TEST_P(StatsRoutes, PagesAndTheirCsvAnswerForEveryNameWithOneRowPerEntry) {
    const QVector<stats::DriverSummary> list = stats::driverList(archive);
    // Rows are counted by their CRLF endings, header included, here and in the downloads below.
    EXPECT_EQ(body("/fahrer.csv").count("\r\n"), list.size() + 1);
    EXPECT_EQ(body("/archiv.csv").count("\r\n"), archive.races().size() + 1);
    EXPECT_TRUE(body("/fahrer").contains("Fahrer"));
    for (int d = 0; d < archive.drivers().size(); ++d) {
        const QString& name = archive.drivers()[d].name;
        const stats::DriverPage page = stats::driverPage(archive, source, d, rules);
        EXPECT_TRUE(body(path("/fahrer/", name)).contains("<svg"));
        EXPECT_EQ(body(path("/fahrer/", name) + "/rennen.csv").count("\r\n"), page.races.size() + 1);
        EXPECT_EQ(body(path("/fahrer/", name) + "/bestzeiten.csv").count("\r\n"),
                  page.personalBests.size() + 1);
    }
    for (int y : stats::seasons(archive)) {
        const stats::Standings s = stats::standings(archive, source, y, stats::SeasonRules{}, rules);
        EXPECT_TRUE(body("/wertung/" + QByteArray::number(y)).contains("Wertung " + QByteArray::number(y)));
        EXPECT_EQ(body("/wertung/" + QByteArray::number(y) + "/wertung.csv").count("\r\n"),
                  s.rows.size() + 1);
    }
    const QByteArray trackList = body("/bahnen");
    for (int t = 0; t < archive.tracks().size(); ++t) {
        const stats::TrackPage page = stats::trackPage(archive, source, t, rules);
        const QByteArray base = path("/bahnen/", archive.tracks()[t].name);
        // The link must carry the same encoding as path() produces, so that following it leads to
        // the page requested next.
        EXPECT_TRUE(trackList.contains("<a href=\"" + base + "\">")) << base.toStdString();
        EXPECT_TRUE(body(base).contains("Rekordverlauf"));
        EXPECT_EQ(body(base + "/spuren.csv").count("\r\n"), page.lanes.size() + 1);
    }
    // The race page's three charts (lap times and gaps of each run, the boxes of the race) and
    // its tables as CSV, one row per result and per stint.
    const QByteArray id = QByteArray::number(archive.races().back().id);
    const QByteArray race = body("/rennen/" + id);
    int results = 0, stints = 0;
    // The comparison adds 1 for a row of the last race and 0 for the others.
    for (const stats::Result& r : archive.results())
        results += r.race == archive.races().size() - 1;
    for (const stats::Stint& s : archive.stints())
        stints += s.race == archive.races().size() - 1;
    EXPECT_EQ(body("/rennen/" + id + "/wertung.csv").count("\r\n"), results + 1);
    EXPECT_EQ(body("/rennen/" + id + "/stints.csv").count("\r\n"), stints + 1);
    EXPECT_TRUE(body("/rennen/" + id + "/schnellste.csv").startsWith("lane,heat,run,lap,time,driver\r\n"));
    EXPECT_TRUE(body("/rennen/" + id + "/qualifikation.csv")
                    .startsWith("quali_place,driver,car,quali_time,quali_laps\r\n"));
    const auto laps = stats::raceLaps(archive, source, archive.races().size() - 1, rules);
    // front() needs at least one run, so the last generated race must have laps.
    const stats::Run& first = laps.runs.front();
    // Heat and run joined by a hyphen, "1-2" for heat 1, run 2; the page anchor and both chart
    // names of a run use this form.
    const QByteArray run = QByteArray::number(first.heat) + '-' + QByteArray::number(first.run);
    EXPECT_TRUE(race.contains("href=\"#lauf-" + run + "\""));
    for (const QByteArray& chart :
         {"/rundenzeiten-" + run + ".svg", "/abstand-" + run + ".svg", QByteArray("/boxen.svg")}) {
        EXPECT_TRUE(race.contains("src=\"/rennen/" + id + chart + "\"")) << chart.toStdString();
        const Response svg = get(server->port(), "/rennen/" + id + chart);
        EXPECT_EQ(svg.status, 200) << chart.toStdString();
        EXPECT_EQ(svg.headers.value("content-type"), "image/svg+xml");
        EXPECT_TRUE(svg.body.startsWith("<svg") && svg.body.contains("<title>")) << chart.toStdString();
    }
    // A well-formed chart name for a run that the race does not have is a 404, not an empty
    // drawing.
    EXPECT_EQ(get(server->port(), "/rennen/" + id + "/rundenzeiten-99-99.svg").status, 404);
    const Response chart = get(server->port(), "/live/rundenzeiten.svg");
    EXPECT_EQ(chart.status, 200);
    EXPECT_EQ(chart.headers.value("content-type"), "image/svg+xml");
    EXPECT_TRUE(chart.body.startsWith("<svg"));
}

// The suffix names each case after its schema version, Version1 and Version2, in place of gtest's
// running index from 0.
INSTANTIATE_TEST_SUITE_P(BothVersions, StatsRoutes, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

} // namespace
