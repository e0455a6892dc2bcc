/*
 * Generates race databases with generateRaceDatabase and checks them from outside: equal options
 * must give equal bytes, and the exported tables must agree with each other and with the returned
 * summary. The fixture's generate() writes into a temporary directory, and Rows then gives access
 * to the cells by column name. The largest test walks from races to laps, stints, results and
 * track records, and its later steps rely on maps filled by the earlier ones, so their order
 * matters. Options out of range must be refused without leaving a file.
 */
#include "base/db_error.h"
#include "db/database.h"
#include "demo/race_generator.h"
#include "support/mdb_tools.h"
#include "support/qstring_printer.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

using namespace korax::base;
using namespace korax::db;
using namespace korax::demo;
using korax::test::MdbExport;
using korax::test::mdbExport;
using korax::test::mdbSchema;

namespace {

class RaceGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (!korax::test::mdbToolsAvailable())
            GTEST_SKIP() << "mdbtools are not installed";
    }
    QString generate(const QString& name, const RaceGeneratorOptions& o,
                     RaceGeneratorSummary* summary = nullptr) {
        const QString path = QDir(dir.path()).filePath(name);
        const RaceGeneratorSummary s = generateRaceDatabase(path, o);
        if (summary)
            *summary = s;
        return path;
    }
    // Removes the directory with its files when the test ends, so a path from generate() is good
    // only within its test.
    QTemporaryDir dir;
};

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A table's rows as maps from column name to cell text (Null as "<null>").
struct Rows {
    // Keeps its own copy of the export, so a temporary straight from mdbExport() can be passed in.
    explicit Rows(const MdbExport& e) : e_(e) {}
    std::size_t size() const { return e_.rows.size(); }
    // An unknown column fails the test and gives an empty string instead of indexing with -1. The
    // row is not checked and must be below size().
    QString text(std::size_t row, const QString& column) const {
        const qsizetype c = e_.header.indexOf(column);
        EXPECT_GE(c, 0) << column.toStdString();
        return c < 0 ? QString() : e_.rows[row][std::size_t(c)].value_or(QStringLiteral("<null>"));
    }
    // The C locale makes the point the decimal sign on every machine, and trimmed() takes off the
    // blank before a text key. A Null arrives as "<null>", does not parse and so fails the test.
    double number(std::size_t row, const QString& column) const {
        bool ok = false;
        const double v = QLocale::c().toDouble(text(row, column).trimmed(), &ok);
        EXPECT_TRUE(ok) << column.toStdString() << " = " << text(row, column).toStdString();
        return v;
    }
    // Rounds to the nearest number, so a value stored as 2.9999999 counts as 3 instead of being
    // cut to 2.
    int whole(std::size_t row, const QString& column) const { return int(std::lround(number(row, column))); }

private:
    MdbExport e_;
};

using StintKey = std::tuple<int, int, int, int>; // race, heat, run, lane

TEST_F(RaceGeneratorTest, SameSeedSameFileOtherSeedOtherRaces) {
    RaceGeneratorOptions o;
    o.seed = 7;
    o.raceCount = 4;
    // The whole file is compared, so a creation time or any other byte that changes from run to
    // run would fail this as well.
    const QByteArray a = bytesOf(generate("a.mdb", o));
    EXPECT_EQ(a, bytesOf(generate("b.mdb", o)));
    o.seed = 8;
    EXPECT_NE(a, bytesOf(generate("c.mdb", o)));
}

// Stints, laps, results and track records of a few club races agree with each other the
// way a race program's database does.
TEST_F(RaceGeneratorTest, RacesAreConsistentAcrossTheTables) {
    RaceGeneratorOptions o;
    o.seed = 3;
    o.raceCount = 8;
    RaceGeneratorSummary summary;
    const QString path = generate("club.mdb", o, &summary);

    const Rows rennen(mdbExport(path, "rennen"));
    const Rows ergebnis(mdbExport(path, "ergebnis"));
    const Rows stints(mdbExport(path, "fahrerlaufergtab"));
    const Rows laps(mdbExport(path, "zeittab"));
    const Rows bahn(mdbExport(path, "tblbahndaten"));
    ASSERT_EQ(rennen.size(), 8u);
    EXPECT_EQ(std::int64_t(ergebnis.size()), summary.results);
    EXPECT_EQ(std::int64_t(stints.size()), summary.stints);
    EXPECT_EQ(std::int64_t(laps.size()), summary.laps);
    EXPECT_EQ(int(bahn.size()), summary.tracks);
    {
        Database db(path);
        EXPECT_EQ(db.snapshot(u"zeittab")->rowCount(), summary.laps);
        EXPECT_EQ(db.snapshot(u"fahrerlaufergtab")->rowCount(), summary.stints);
        EXPECT_EQ(db.snapshot(u"ergebnis")->rowCount(), summary.results);
        EXPECT_EQ(db.snapshot(u"ergebnis")->value(0, 1), Value::int32(1));
    }

    QHash<int, QString> trackOfRace;
    QDate previous;
    for (std::size_t r = 0; r < rennen.size(); ++r) {
        EXPECT_EQ(rennen.whole(r, "ID"), int(r) + 1);
        const QDate d = QDate::fromString(rennen.text(r, "Datum"), "dd.MM.yyyy");
        ASSERT_TRUE(d.isValid()) << rennen.text(r, "Datum").toStdString();
        // Dates must rise strictly, so two races on one day fail. Only the first race has no valid
        // previous date to be compared with.
        EXPECT_TRUE(!previous.isValid() || previous < d);
        previous = d;
        EXPECT_EQ(rennen.text(r, "Uhrzeit").size(), 5);
        trackOfRace.insert(rennen.whole(r, "ID"), rennen.text(r, "BahnName"));
    }

    // Laps per stint, and the fastest non-chaos lap per track and lane.
    std::map<StintKey, std::vector<std::pair<int, double>>> lapsOf;
    std::map<std::pair<QString, int>, double> fastest;
    int anomalous = 0;
    int chaos = 0;
    for (std::size_t i = 0; i < laps.size(); ++i) {
        const StintKey k{laps.whole(i, "RennenID"), laps.whole(i, "Durchgang"), laps.whole(i, "LaufNr"),
                         laps.whole(i, "SpurNr")};
        const double t = laps.number(i, "RundenZeit");
        ASSERT_GT(t, 3.0);
        ASSERT_LT(t, 20.0);
        // Laps are added in file order and not sorted later, so the stint check below also proves
        // that they are stored in sequence.
        lapsOf[k].push_back({laps.whole(i, "Runde"), t});
        // A chaos lap is already in lapsOf, so it counts towards the stint's laps and best time,
        // but the continue keeps it out of the track records.
        if (laps.text(i, "chaosrunde") == "1") {
            ++chaos;
            continue;
        }
        // Adds 1 for an ordinary lap of more than 8 seconds and 0 for any other.
        anomalous += t > 8.0;
        const auto track = std::make_pair(trackOfRace.value(std::get<0>(k)), std::get<3>(k));
        // The count comes first because fastest[track] would insert 0 for a new key, and no lap
        // time is below that.
        if (!fastest.count(track) || t < fastest[track])
            fastest[track] = t;
    }
    EXPECT_GT(anomalous, 0);
    EXPECT_GT(chaos, 0);
    // Integer division: 1005 laps allow at most 99 slow and chaos laps together.
    EXPECT_LT(anomalous + chaos, int(laps.size()) / 10);

    QHash<QString, double> roundsOfDriver; // "race/driver"
    for (std::size_t s = 0; s < stints.size(); ++s) {
        const StintKey k{stints.whole(s, "RennenID"), stints.whole(s, "Durchgang"), stints.whole(s, "LaufNr"),
                         stints.whole(s, "SpurNr")};
        ASSERT_GE(std::get<3>(k), 1);
        ASSERT_LE(std::get<3>(k), 8);
        const auto& own = lapsOf[k];
        const double rounds = stints.number(s, "laufergrnd");
        // The stint's total may include part of a lap, while zeittab holds whole laps only: 12.6
        // rounds go with 12 rows.
        ASSERT_EQ(int(own.size()), int(std::floor(rounds))) << "stint " << s;
        for (std::size_t i = 0; i < own.size(); ++i)
            ASSERT_EQ(own[i].first, int(i) + 1); // laps of one stint in order, from 1
        // min_element returns the first of several equal times, so bzinrnd must name the earliest
        // lap that reached the best time.
        auto best =
            std::min_element(own.begin(), own.end(), [](auto& a, auto& b) { return a.second < b.second; });
        EXPECT_EQ(stints.number(s, "bestzeit"), best->second);
        EXPECT_EQ(stints.whole(s, "bzinrnd"), best->first);
        // Sums the rounds, with their fractions, over all stints a driver has in the race; the
        // results are matched by this key of race and name.
        roundsOfDriver[QStringLiteral("%1/%2").arg(std::get<0>(k)).arg(stints.text(s, "Fahrer"))] += rounds;
    }

    QHash<int, std::vector<std::pair<int, double>>> placesOfRace; // place, laps
    for (std::size_t e = 0; e < ergebnis.size(); ++e) {
        const int race = ergebnis.whole(e, "RennenID");
        const double endrunden = ergebnis.number(e, "endrunden");
        // Sums of doubles can differ in their last digits with the order of adding, hence a
        // tolerance and not equality.
        EXPECT_NEAR(endrunden,
                    roundsOfDriver.value(QStringLiteral("%1/%2").arg(race).arg(ergebnis.text(e, "Fahrer"))),
                    1e-6);
        placesOfRace[race].push_back({ergebnis.whole(e, "endplazierung"), endrunden});
        EXPECT_GT(ergebnis.number(e, "qualizeit"), 3.0);
    }
    for (auto it = placesOfRace.begin(); it != placesOfRace.end(); ++it) {
        // Sorted by place, the list must read 1, 2, 3 without gaps or shared places, and the laps
        // must not rise from one place to the next.
        auto places = it.value();
        std::sort(places.begin(), places.end());
        for (std::size_t p = 0; p < places.size(); ++p) {
            EXPECT_EQ(places[p].first, int(p) + 1);
            if (p > 0) {
                EXPECT_GE(places[p - 1].second, places[p].second);
            }
        }
    }

    for (std::size_t b = 0; b < bahn.size(); ++b)
        for (int lane = 1; lane <= 8; ++lane) {
            // All eight lane columns are read for every track. A lane without an ordinary lap in
            // this file must hold Null, both where it was not used and where only chaos laps were
            // driven.
            const auto key = std::make_pair(bahn.text(b, "name"), lane);
            const QString record = bahn.text(b, QStringLiteral("BestZeitSpur%1").arg(lane));
            if (!fastest.count(key)) {
                EXPECT_EQ(record, "<null>");
                continue;
            }
            EXPECT_EQ(bahn.number(b, QStringLiteral("BestZeitSpur%1").arg(lane)), fastest[key]);
            EXPECT_NE(bahn.text(b, QStringLiteral("BestZeitFahrerSpur%1").arg(lane)), "<null>");
        }
}

TEST_F(RaceGeneratorTest, SchemaVersionOneHoldsTheSameRacesWithTextKeys) {
    RaceGeneratorOptions o;
    o.seed = 11;
    o.raceCount = 2;
    const QString v2 = generate("v2.mdb", o);
    o.schemaVersion = 1;
    const QString v1 = generate("v1.mdb", o);
    EXPECT_TRUE(mdbSchema(v1, "zeittab").contains("[SpurNr]\t\t\tText (50)"));
    EXPECT_TRUE(mdbSchema(v2, "zeittab").contains("[SpurNr]\t\t\tLong Integer"));
    const MdbExport laps1 = mdbExport(v1, "zeittab");
    const MdbExport laps2 = mdbExport(v2, "zeittab");
    ASSERT_EQ(laps1.rows.size(), laps2.rows.size());
    // Takes every 997th lap as a sample: rows 0, 997, 1994 and so on. Comparing by index needs
    // both files to hold the laps in the same order.
    for (std::size_t i = 0; i < laps1.rows.size(); i += 997) {
        // The first four columns are the keys, which differ only by the blank of version 1; column
        // 5, the lap time, must be the same in both.
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_EQ(laps1.rows[i][c], QStringLiteral(" ") + laps2.rows[i][c].value_or(QString()));
        EXPECT_EQ(laps1.rows[i][5], laps2.rows[i][5]);
    }
    EXPECT_EQ(mdbExport(v1, "ergebnis").rows.at(0).at(1), " 1");
}

TEST_F(RaceGeneratorTest, EnduranceFinaleIsA24HourRaceOnEightLanes) {
    RaceGeneratorOptions o;
    o.raceCount = 2;
    o.enduranceFinale = true;
    RaceGeneratorSummary summary;
    const QString path = generate("24h.mdb", o, &summary);
    const Rows rennen(mdbExport(path, "rennen"));
    ASSERT_EQ(rennen.size(), 2u);
    EXPECT_EQ(rennen.text(1, "Name"), "24-Stunden-Rennen");
    EXPECT_EQ(rennen.text(1, "RennTyp"), "Langstrecke");
    EXPECT_EQ(rennen.whole(1, "VorgabeDauer"), 24);

    const Rows stints(mdbExport(path, "fahrerlaufergtab"));
    int finaleStints = 0;
    double drivenSeconds = 0;
    std::map<int, int> lanes;
    // The finale is the last race, so with two races it has the ID 2.
    for (std::size_t s = 0; s < stints.size(); ++s)
        if (stints.whole(s, "RennenID") == 2) {
            ++finaleStints;
            drivenSeconds += stints.number(s, "laufergzeit");
            ++lanes[stints.whole(s, "SpurNr")];
        }
    EXPECT_EQ(finaleStints, 800);
    // All eight lanes are driven for the full 24 hours: 8 * 86400 = 691200 seconds, or 864 per
    // stint on average over 800 stints.
    EXPECT_NEAR(drivenSeconds, 8 * 24 * 3600.0, 1.0);
    EXPECT_EQ(lanes.size(), 8u);
    std::int64_t finaleLaps = 0;
    // Counts in a callback, so the test itself keeps no list of some 150000 rows. The cell is
    // compared untrimmed, which matches the number keys of version 2 but not the text " 2".
    korax::test::mdbExportEach(path, "zeittab", [&](qint64, const QStringList& cells) {
        finaleLaps += cells.at(0) == QLatin1String("2");
    });
    // For 691200 lane seconds these bounds mean an average lap of about 4.3 to 4.9 seconds.
    EXPECT_GT(finaleLaps, 140000);
    EXPECT_LT(finaleLaps, 160000);
    EXPECT_LT(finaleLaps, summary.laps);
}

TEST(RaceGeneratorOptionsTest, BenchmarkPresetAndBadOptions) {
    const RaceGeneratorOptions b = RaceGeneratorOptions::benchmark();
    EXPECT_EQ(b.raceCount, 200);
    EXPECT_TRUE(b.enduranceFinale);
    QTemporaryDir dir;
    RaceGeneratorOptions o;
    o.schemaVersion = 3;
    EXPECT_THROW(generateRaceDatabase(QDir(dir.path()).filePath("x.mdb"), o), DbError);
    // Back to a valid version, so that the second refusal can come only from the race count.
    o.schemaVersion = 2;
    o.raceCount = 0;
    EXPECT_THROW(generateRaceDatabase(QDir(dir.path()).filePath("x.mdb"), o), DbError);
    // Both refused calls used this path, so one check covers the two.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("x.mdb")));
}

} // namespace
