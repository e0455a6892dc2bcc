// Every route's JSON against what the core computes for the same race, on generated databases
// of both schema versions: the same race list, detail view, stint lookups and live board that
// the window and the report use. The classic report and lap file routes give the bytes that the
// commands write.

#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "db/data_source.h"
#include "db/database.h"
#include "export/lap_file.h"
#include "live/live_board.h"
#include "race/lap_rows.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "race/stint_rows.h"
#include "report/report.h"
#include "server/server_fixture.h"
#include "server/server_harness.h"
#include "text/number_format.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korax;
using namespace korax::server::test;

namespace {

// A JSON value against a stored value: null for Null, strings for texts, numbers equal as
// the stored type holds them (a single compared in float), yes/no as true/false.
::testing::AssertionResult same(const QJsonValue& j, const base::Value& v) {
    // This stays false for a kind of value that no branch below covers, so such a value fails
    // instead of passing unnoticed.
    bool ok = false;
    // Null has to be an explicit null in the JSON: a missing key gives an undefined QJsonValue,
    // whose isNull() is false. Bool and Single come before the general number branch because they
    // need their own comparison. A Single of 5.2 is about 5.1999998 as a double and would differ
    // from the JSON's 5.2, while both are equal as floats.
    if (v.isNull())
        ok = j.isNull();
    else if (v.isText())
        ok = j.isString() && j.toString() == v.textValue();
    else if (v.kind() == base::Value::Kind::Bool)
        ok = j.isBool() && j.toBool() == (v.integer() != 0);
    else if (v.kind() == base::Value::Kind::Single)
        ok = j.isDouble() && float(j.toDouble()) == float(v.real());
    else if (v.isNumber())
        ok = j.isDouble() && j.toDouble() == v.toDouble();
    if (ok)
        return ::testing::AssertionSuccess();
    // The value is wrapped in an array because a QJsonDocument holds an array or an object, not a
    // bare value; the message therefore reads like "JSON [5.2]".
    return ::testing::AssertionFailure()
           << "JSON " << QJsonDocument(QJsonArray{j}).toJson(QJsonDocument::Compact).toStdString()
           << " is not the stored " << text::formatGeneral(v, u'.').toStdString();
}

// Checks status, content type and syntax with EXPECT, so a bad response is recorded and the caller
// goes on. A body that does not parse gives a null document, whose array() and object() are empty;
// callers check sizes before they index.
QJsonDocument json(const Response& r) {
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers.value("content-type"), "application/json; charset=utf-8");
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(r.body, &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString();
    return d;
}

// The parameter is the schema version the fixture's database is built with. Tests compare the
// server's answers with direct calls to the core on the same file, so a difference between the two
// shows up as a failure.
class ServerApi : public ::testing::TestWithParam<int> {
protected:
    // The order matters: the races are added before the file is written, and the file exists
    // before file_ and the server are pointed at it. The version is detected here because the
    // tests pass file_.koraxVers on when they build race keys.
    void SetUp() override {
        fixture_ = std::make_unique<korax::test::RaceFixture>(GetParam());
        addRaces(*fixture_);
        path_ = fixture_->write();
        file_.setDatabaseName(path_);
        file_.detectKoraxVers();
        server_ = std::make_unique<TestServer>(path_, params_);
    }

    // The inputs of the detail view for one race, with the lanes taken from the same parameters
    // that the server was given.
    browser::DetailInputs inputs(qint32 id) const {
        browser::DetailInputs in;
        in.raceId = id;
        in.txtSpuren = params_.spuren;
        return in;
    }

    std::unique_ptr<korax::test::RaceFixture> fixture_;
    QString path_;
    // Given to the server and used for the expected values as well, so that the anomaly threshold,
    // lanes and lane colours agree on both sides.
    session::Parameters params_;
    race::RaceFile file_;
    // Declared last and so destroyed first, while the race file, the parameters and the fixture
    // still exist.
    std::unique_ptr<TestServer> server_;
};

TEST_P(ServerApi, RacesAreTheRaceListNewestFirst) {
    browser::RaceList list;
    QVector<browser::RaceRow> rows;
    browser::RennenFuellen(list, file_.dataKorax, &rows);
    const QJsonArray races = json(get(server_->port(), "/api/races")).array();
    ASSERT_EQ(races.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The core lists the races oldest first and the JSON newest first, so the index runs
        // backwards: with five rows, races[0] is compared with rows[4].
        const browser::RaceRow& r = rows[rows.size() - 1 - i];
        const QJsonObject o = races[i].toObject();
        EXPECT_EQ(o.value("id").toInt(), r.id);
        // The list that the window shows is in the same order as the rows, hence the same mirrored
        // index.
        EXPECT_EQ(r.id, list.entries()[list.count() - 1 - i].id);
        EXPECT_TRUE(same(o.value("name"), r.name));
        EXPECT_TRUE(same(o.value("date"), r.datum));
        EXPECT_TRUE(same(o.value("time"), r.uhrzeit));
        EXPECT_TRUE(same(o.value("track"), r.bahnName));
        EXPECT_TRUE(same(o.value("type"), r.rennTyp));
        EXPECT_TRUE(same(o.value("mode"), r.rennModus));
        EXPECT_TRUE(same(o.value("duration"), r.vorgabeDauer));
        EXPECT_TRUE(same(o.value("preset"), r.vorgabe));
    }
    EXPECT_EQ(races.first().toObject().value("id").toInt(), 20);
}

TEST_P(ServerApi, ARaceIsItsDetailViewAndStintOverview) {
    for (const qint32 id : {17, 20}) {
        SCOPED_TRACE(id);
        const QJsonObject race = json(get(server_->port(), "/api/races/" + QByteArray::number(id))).object();
        EXPECT_EQ(race.value("id").toInt(), id);

        // Results: the detail view's rows, in its order; its lists show the same values.
        browser::RaceDetail view;
        // Fills the lists as the window shows them; raceResults and fastestLaps below give the
        // values behind them. The JSON is checked against both.
        browser::lbRennen_FelderFuellen(view, inputs(id), file_);
        const QVector<browser::ResultRow> results = browser::raceResults(inputs(id), file_);
        const QJsonArray jr = race.value("results").toArray();
        // The sizes are asserted before the loop because its indexing relies on all three lists
        // being equally long.
        ASSERT_EQ(jr.size(), results.size());
        ASSERT_EQ(view.lbErgebnis[1].size(), results.size());
        for (qsizetype i = 0; i < results.size(); ++i) {
            const QJsonObject o = jr[i].toObject();
            const browser::ResultRow& r = results[i];
            EXPECT_TRUE(same(o.value("id"), r.id));
            EXPECT_TRUE(same(o.value("place"), r.endplazierung));
            EXPECT_TRUE(same(o.value("driver"), r.fahrer));
            EXPECT_TRUE(same(o.value("car"), r.autoName));
            EXPECT_TRUE(same(o.value("laps"), r.endrunden));
            EXPECT_TRUE(same(o.value("time"), r.endzeit));
            EXPECT_TRUE(same(o.value("behind_leader"), r.rueckRndErster));
            EXPECT_TRUE(same(o.value("behind_next"), r.rueckRndNaechster));
            EXPECT_TRUE(same(o.value("quali_time"), r.qualizeit));
            EXPECT_TRUE(same(o.value("quali_laps"), r.qualirunden));
            EXPECT_TRUE(same(o.value("quali_place"), r.qualiplazierung));
            // The list in the window puts "- " before the driver, so the name from the JSON must
            // give exactly that line.
            EXPECT_EQ(view.lbErgebnis[1][i], QStringLiteral("- ") + o.value("driver").toString());
        }

        // Fastest laps: the detail view's lane blocks, lane by lane, lap by lap.
        const QVector<browser::LaneFastLaps> lanes = browser::fastestLaps(inputs(id), file_);
        const QJsonArray jf = race.value("fastest_laps").toArray();
        ASSERT_EQ(jf.size(), lanes.size());
        ASSERT_EQ(lanes.size(), 4);
        // Counts the lines of view.list2 used up so far; that list holds the blocks of all lanes
        // one after another.
        qsizetype listed = 0;
        for (qsizetype l = 0; l < lanes.size(); ++l) {
            const QJsonObject lane = jf[l].toObject();
            // Lanes are numbered from 1, the array from 0.
            EXPECT_EQ(lane.value("lane").toInt(), l + 1);
            const QJsonArray laps = lane.value("laps").toArray();
            ASSERT_EQ(laps.size(), lanes[l].laps.size());
            // A lane's block is its laps and one line before them. It is added before the laps are
            // looked at, so listed already points behind the block.
            listed += laps.size() + 1;
            for (qsizetype i = 0; i < laps.size(); ++i) {
                const QJsonObject o = laps[i].toObject();
                const browser::FastLap& f = lanes[l].laps[i];
                EXPECT_TRUE(same(o.value("heat"), f.durchgang));
                EXPECT_TRUE(same(o.value("run"), f.laufNr));
                EXPECT_TRUE(same(o.value("lap"), f.runde));
                EXPECT_TRUE(same(o.value("time"), f.rundenZeit));
                EXPECT_EQ(o.value("driver").toString(), f.fahrer);
                EXPECT_TRUE(view.list2[listed - laps.size() + i].endsWith(QStringLiteral("  ") + f.fahrer));
            }
        }
        // Nothing may be left over in the window's list, which would mean a block that the JSON
        // lacks.
        EXPECT_EQ(listed, view.list2.size());

        // Stints: every stint row by heat, run, lane with the overview's anomaly count.
        const QVector<race::StintRow> stints =
            race::stintRows(file_, race::keyValue(file_.koraxVers, id), params_.anomalie);
        const QJsonArray js = race.value("stints").toArray();
        ASSERT_EQ(js.size(), stints.size());
        for (qsizetype i = 0; i < stints.size(); ++i) {
            const QJsonObject o = js[i].toObject();
            const race::StintRow& s = stints[i];
            EXPECT_TRUE(same(o.value("heat"), s.key.durchgang));
            EXPECT_TRUE(same(o.value("run"), s.key.laufNr));
            EXPECT_TRUE(same(o.value("lane"), s.key.spurNr));
            EXPECT_TRUE(same(o.value("driver"), s.fahrer));
            EXPECT_TRUE(same(o.value("car"), s.autoName));
            EXPECT_TRUE(same(o.value("laps"), s.laufergrnd));
            EXPECT_TRUE(same(o.value("time"), s.laufergzeit));
            EXPECT_TRUE(same(o.value("best_lap_no"), s.bzinrnd));
            EXPECT_TRUE(same(o.value("best_lap"), s.bestzeit));
            // The threshold behind this count is params_.anomalie, passed to stintRows above.
            EXPECT_EQ(o.value("anomalies").toInteger(), s.anomalien);
        }
    }
    // The golden race's first stint has a lap above the threshold 8 that is no chaos lap.
    const QJsonArray stints = json(get(server_->port(), "/api/races/17")).object().value("stints").toArray();
    EXPECT_EQ(stints.first().toObject().value("anomalies").toInt(), 1);
}

TEST_P(ServerApi, LapsFollowTheStoredOrderFromTheNthOn) {
    const QVector<race::LapRow> stored = race::raceLaps(file_.dataKorax, race::keyValue(file_.koraxVers, 17));
    // The offsets cover the whole list, a part of it, exactly its end and a place past the end.
    for (const qsizetype after : {qsizetype(0), qsizetype(3), stored.size(), stored.size() + 5}) {
        SCOPED_TRACE(after);
        const QJsonObject o =
            json(get(server_->port(), "/api/races/17/laps?after=" + QByteArray::number(after))).object();
        // The total counts every stored lap whatever the offset, so a client can tell how far it
        // has read.
        EXPECT_EQ(o.value("total").toInteger(), stored.size());
        const QJsonArray laps = o.value("laps").toArray();
        // An offset at or past the end gives an empty list and status 200, not an error; the max
        // keeps the expected size from going negative.
        ASSERT_EQ(laps.size(), std::max<qsizetype>(0, stored.size() - after));
        for (qsizetype i = 0; i < laps.size(); ++i) {
            const QJsonObject l = laps[i].toObject();
            // With after=3 the first lap sent is stored[3], so the parameter is the number of laps
            // to skip.
            const race::LapRow& r = stored[after + i];
            EXPECT_TRUE(same(l.value("heat"), r.durchgang));
            EXPECT_TRUE(same(l.value("run"), r.laufNr));
            EXPECT_TRUE(same(l.value("lane"), r.spurNr));
            EXPECT_TRUE(same(l.value("lap"), r.runde));
            EXPECT_TRUE(same(l.value("time"), r.rundenZeit));
            EXPECT_TRUE(same(l.value("chaos"), r.chaosrunde));
        }
    }
    // Leaving the parameter out means the same as after=0.
    EXPECT_TRUE(json(get(server_->port(), "/api/races/17/laps")).object().value("laps").toArray().size() ==
                stored.size());
}

TEST_P(ServerApi, LiveIsTheBoardOfTheNewestRace) {
    const Response r = get(server_->port(), "/api/live");
    const QJsonObject o = json(r).object();
    const live::LiveBoard board = live::liveBoard(file_);
    // Asserted first, since the rest compares against a board that has a race.
    ASSERT_TRUE(board.race);
    EXPECT_EQ(o.value("race_id").toInt(), 20);
    EXPECT_TRUE(same(o.value("heat"), board.heat));
    EXPECT_TRUE(same(o.value("run"), board.run));
    // The header is the version from the body of the same response, in the quotes that an ETag
    // needs.
    EXPECT_EQ(r.headers.value("etag"), '"' + o.value("version").toString().toLatin1() + '"');

    // Run 2 of heat 2: lanes 1 and 2 with laps, lane 3 started without one.
    const QJsonArray lanes = o.value("lanes").toArray();
    ASSERT_EQ(lanes.size(), board.lanes.size());
    ASSERT_EQ(lanes.size(), 3);
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        const QJsonObject l = lanes[i].toObject();
        const live::LaneState& s = board.lanes[i];
        EXPECT_EQ(l.value("lane").toInt(), s.lane);
        EXPECT_EQ(l.value("driver").toString(), s.fahrer);
        EXPECT_EQ(l.value("laps").toInteger(), s.laps);
        EXPECT_TRUE(same(l.value("last_lap"), s.lastLap));
        EXPECT_TRUE(same(l.value("best_lap"), s.bestLap));
        EXPECT_EQ(l.value("gap").toInteger(), s.gap);
        // The colours are indexed from 0 and the lanes from 1, so lane 1 has farbe[0].
        EXPECT_EQ(l.value("colour").toString(), params_.farbe[std::size_t(s.lane - 1)]);
    }
    EXPECT_EQ(lanes[0].toObject().value("driver").toString(), kJsonBreak);
    EXPECT_EQ(lanes[0].toObject().value("gap").toInt(), 1);
    EXPECT_EQ(lanes[2].toObject().value("laps").toInt(), 0);
    // The key must be there with a null value; an absent key would be undefined and fail here.
    EXPECT_TRUE(lanes[2].toObject().value("best_lap").isNull());

    // Standings: laps of every driver in the race, most first.
    const QJsonArray standings = o.value("standings").toArray();
    ASSERT_EQ(standings.size(), board.standings.size());
    for (qsizetype i = 0; i < standings.size(); ++i) {
        const QJsonObject s = standings[i].toObject();
        EXPECT_EQ(s.value("driver").toString(), board.standings[i].fahrer);
        EXPECT_EQ(s.value("laps").toInteger(), board.standings[i].laps);
        // The times may differ by a few units in the last place, which leaves room for the way
        // through JSON text.
        EXPECT_DOUBLE_EQ(s.value("time").toDouble(), board.standings[i].time);
    }
    EXPECT_EQ(standings[0].toObject().value("driver").toString(), kScript); // 3 + 2 laps
    EXPECT_EQ(o.value("best_lap").toObject().value("time").toDouble(), 5.0);
}

TEST_P(ServerApi, TheClassicFilesAreTheCommandsBytes) {
    QTemporaryDir out;
    // A copy, so that the commands write into the temporary folder while the parameters the server
    // was started with stay as they are.
    session::Parameters p = params_;
    p.ordner = out.path();
    browser::RaceDetail d;
    browser::DetailInputs in = inputs(17);
    // The commands must use the same separator as the server for the bytes to agree; the
    // comparison below holds the server to that of the system.
    in.decimalSeparator = text::systemDecimalSeparator();
    // The race fields have to be filled before the command inputs are put together from them.
    browser::fillRaceFields(d, in, file_.dataKorax);
    const session::CommandInputs command{p, 17, d, in.decimalSeparator};
    const report::ReportResult written = report::writeReport(report::reportInputs(command), file_);
    const QString srt = exporter::writeLapFile(exporter::lapFileInputs(command), file_);
    // Gives an empty array when the file cannot be opened.
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    const Response report = get(server_->port(), "/rennen/17/bericht.htm");
    EXPECT_EQ(report.status, 200);
    EXPECT_EQ(report.headers.value("content-type"), "text/html; charset=windows-1252");
    EXPECT_EQ(report.body, bytes(written.filePath));
    const Response laps = get(server_->port(), "/rennen/17/Korax2Web.srt");
    EXPECT_EQ(laps.status, 200);
    EXPECT_EQ(laps.body, bytes(srt));
    // Without this check, a lap file that could not be read would count as equal to an empty body.
    EXPECT_FALSE(laps.body.isEmpty());
}

TEST_P(ServerApi, TheLapCsvHasEveryLapInKeyOrder) {
    const Response r = get(server_->port(), "/rennen/20/runden.csv");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.headers.value("content-type"), "text/csv; charset=utf-8");
    // The split leaves the "\r" at the end of each line, which is why the expected lines carry it.
    // It works by lines and not by CSV fields, so it needs names without a line break.
    const QList<QByteArray> lines = r.body.split('\n');
    const QVector<race::DrivenLap> laps = race::lapsInOrder(file_, race::keyValue(file_.koraxVers, 20));
    ASSERT_EQ(lines.size(), laps.size() + 2); // header, laps, the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "heat,run,lane,driver,lap,time,chaos\r");
    // Quotes doubled, the line break only at the end; numbers with a point.
    EXPECT_EQ(lines[1], "1,1,1,\"<script>alert(1)</script>\",1,5.2,0\r");
    // The fourth lap is the first of lane 2, as the order is heat, run, lane, lap. Read back as
    // CSV, the driver's field is "},{"x":1 with its quotes single again.
    EXPECT_EQ(lines[4], "1,1,2,\"\"\"},{\"\"x\"\":1\",1,5.6,0\r");
    // The last element is the empty rest, so the last lap is the one before it.
    EXPECT_EQ(lines[lines.size() - 2], "2,2,2,\"<script>alert(1)</script>\",2,5.45,0\r");
}

TEST_P(ServerApi, HostileNamesStayTextInHtmlAndJson) {
    for (const QByteArray path : {"/api/races/20", "/api/live", "/api/races"}) {
        SCOPED_TRACE(path.toStdString());
        const QJsonDocument d = json(get(server_->port(), path));
        EXPECT_FALSE(d.isNull());
        const QByteArray body = get(server_->port(), path).body;
        EXPECT_FALSE(body.contains("<script>")) << "angle brackets are escaped in JSON too";
        // A name with its quotes escaped has a backslash before each, so these exact bytes appear
        // only if a name broke out of its string.
        EXPECT_FALSE(body.contains("\"x\":1"));
    }
    const QJsonObject race = json(get(server_->port(), "/api/races/20")).object();
    // Escaping must not change the data: after parsing, the names are again the stored ones.
    EXPECT_EQ(race.value("track").toString(), kJsonBreak);
    EXPECT_EQ(race.value("results").toArray()[2].toObject().value("driver").toString(), kOutsideBmp);

    for (const QByteArray path : {"/", "/rennen/20"}) {
        SCOPED_TRACE(path.toStdString());
        const Response page = get(server_->port(), path);
        ASSERT_EQ(page.status, 200);
        EXPECT_EQ(page.headers.value("content-type"), "text/html; charset=utf-8");
        // The search includes "alert" so that a script element of the page itself would not count
        // as a driver's name.
        EXPECT_FALSE(page.body.contains("<script>alert")) << "a driver's name is never markup";
        EXPECT_TRUE(page.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
        EXPECT_TRUE(page.body.contains("&quot;},{&quot;x&quot;:1"));
        // fromUtf8 puts a replacement character in place of invalid bytes, so a body with such
        // bytes would not come back the same.
        EXPECT_EQ(QString::fromUtf8(page.body).toUtf8(), page.body) << "valid UTF-8";
    }
    // A character outside the basic plane is sent as its UTF-8 bytes, not as a numeric reference.
    EXPECT_TRUE(get(server_->port(), "/rennen/20").body.contains(kOutsideBmp.toUtf8()));
}

// Runs every test above once for each schema version. The suffix, such as "Version2", is made of
// letters and digits because GoogleTest restricts what a parameter's name may contain.
INSTANTIATE_TEST_SUITE_P(BothSchemaVersions, ServerApi, ::testing::Values(1, 2),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

} // namespace
