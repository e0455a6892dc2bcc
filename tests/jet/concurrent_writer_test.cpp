// The race program writes its database while we read it. A second process plays the race
// program: it takes a series of databases of growing content (more laps every time, results
// rewritten) and copies each one's changed pages into the target file in place, page by page
// with pauses, the way a program writes pages; between two of them the qualification editor
// patches result rows in place. Meanwhile this process refreshes its data
// sources, answers queries, fills the detail view and writes reports in a loop. Nothing may
// crash or hang; whatever a refresh returns is made of complete rows, each of them as one write
// left it; a refresh may fail only with a DbError. Once the writer has stopped, the next
// refresh equals what a fresh open of the file reads.
//
// The writing process is this test binary itself, started with a plan in its environment; the
// test ConcurrentWriterHelper does the writing then and is skipped in every ordinary run.

#include "base/db_error.h"
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "db/data_source.h"
#include "db/database.h"
#include "db/query.h"
#include "jetwrite/jet_writer.h"
#include "race/qualification_update.h"
#include "race/race_file.h"
#include "report/report.h"
#include "report/report_fixture.h"
#include "report/report_harness.h"
#include "support/page_order.h"
#include "support/race_fixture.h"
#include "support/watchdog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korax;
using namespace korax::base;
using namespace korax::jet;
using namespace korax::db;
using namespace korax::jetwrite;
using namespace korax::race;

namespace {

constexpr qsizetype kPage = 4096;
constexpr char kPlanVariable[] = "KORAX_PAGE_WRITER_PLAN";
constexpr int kGenerations = 30;
constexpr int kLapsPerGeneration = 20; // per stint
constexpr int kStints = 4;

// Every lap says by its time which lap it is, so a row put together from two writes shows.
double lapTime(int laufNr, int spurNr, int runde) {
    return 5.0 + laufNr * 0.1 + spurNr * 0.01 + runde * 0.0001;
}

// Generation g: kLapsPerGeneration * (g + 1) laps in each of the stints of race 17, and results
// whose numbers all say g (endzeit is always ten times endrunden).
QString writeGeneration(test::RaceFixture& f, int g) {
    report::test::addClubCup(f);
    for (int s = 0; s < kStints; ++s) {
        const int lauf = 3 + s / 2;
        const int spur = 1 + s % 2;
        f.stint(17, 3, lauf, spur, QStringLiteral("Läufer %1").arg(s))
            .set("laufergrnd", kLapsPerGeneration * (g + 1));
        for (int r = 1; r <= kLapsPerGeneration * (g + 1); ++r)
            f.lap(17, 3, lauf, spur, r, lapTime(lauf, spur, r));
    }
    for (int i = 0; i < 3; ++i)
        f.result(19, QStringLiteral("Fahrer %1").arg(i), i + 1, g, g * 10.0).set("qualirunden", g);
    return f.write();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Threads that keep every core busy while they live: CI machines are busy, and a reader that
// is interrupted in the middle of a read meets a writer far more often.
class BusyThreads {
public:
    BusyThreads() {
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            threads_.emplace_back([this] {
                for (unsigned x = 1; !stop_.load(std::memory_order_relaxed);)
                    x = x * 1664525u + 1013904223u;
            });
    }
    ~BusyThreads() {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// ---- the writing process ----------------------------------------------------------------

// Copies each generation's changed pages into the target: new pages at the end first, then
// the changed ones from the back to the front, so that the table definitions (near the front)
// change last, as a careful writer orders it. Each page is one write; a pause follows.
void copyGenerations(const QString& target, const QStringList& generations) {
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    for (qsizetype i = 0; i < generations.size(); ++i) {
        const QString& g = generations[i];
        const QByteArray next = readAll(g);
        ASSERT_FALSE(next.isEmpty()) << g.toStdString();
        ASSERT_TRUE(out.seek(0));
        const QByteArray now = out.readAll();
        for (qsizetype p : test::pagesToWrite(now, next, kPage)) {
            ASSERT_TRUE(out.seek(p * kPage));
            ASSERT_EQ(out.write(next.constData() + p * kPage, kPage), kPage);
            QThread::usleep(1000);
        }
        QThread::msleep(30); // between two saves the file rests complete for a moment
        // Then the qualification editor patches the results of race 17 in place, one page each,
        // as it does while the race program runs; the next save writes over them again.
        if (i + 1 < generations.size()) {
            const int n = 100 + int(i);
            for (qint64 id = 1; id <= 3; ++id) {
                const QualiTexts texts{QString::number(n) + QStringLiteral(".5"), QString::number(n),
                                       QStringLiteral("0"), QString::number(n % 3 + 1)};
                ASSERT_EQ(updateQualification(target, id, texts, u'.'), 1);
            }
            QThread::msleep(30);
        }
    }
}

TEST(ConcurrentWriterHelper, CopiesPagesOfGenerations) {
    const QString plan = qEnvironmentVariable(kPlanVariable);
    if (plan.isEmpty())
        GTEST_SKIP() << "only as the writing process of ConcurrentWriter";
    QStringList lines = QString::fromUtf8(readAll(plan)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    const QString target = lines.takeFirst();
    copyGenerations(target, lines);
}

// ---- the reading process ----------------------------------------------------------------

struct Tally {
    int rounds = 0;
    int failedSteps = 0;        // clean DbErrors while pages were half copied
    std::set<qint64> lapCounts; // of the rounds that read the laps: how many there were
    int patchedRows = 0;        // results read as the qualification editor wrote them
    qint64 lapRows = 0;
};

// The laps of race 17 as a data source answers them: each row complete and as written.
void checkLaps(DataSource& ds, Tally& t) {
    ds.setRecordSource(
        Query::from(QStringLiteral("zeittab")).where(QStringLiteral("RennenID"), Value::int32(17)));
    ds.refresh();
    for (; !ds.eof(); ds.moveNext()) {
        const Value lauf = ds.field(u"LaufNr");
        const Value spur = ds.field(u"SpurNr");
        const Value runde = ds.field(u"Runde");
        const Value zeit = ds.field(u"RundenZeit");
        ASSERT_TRUE(ds.field(u"RennenID") == Value::int32(17));
        ASSERT_TRUE(lauf.isInteger() && spur.isInteger() && runde.isInteger() && zeit.isNumber())
            << "a lap row with a key column missing";
        ++t.lapRows;
        // The laps of the golden race (heats 1 and 2) are there from the start.
        if (ds.field(u"Durchgang") != Value::int32(3))
            continue;
        ASSERT_EQ(zeit.toDouble(), lapTime(int(lauf.integer()), int(spur.integer()), int(runde.integer())))
            << "lap " << runde.integer() << " of lane " << spur.integer() << " is not as written";
    }
}

// The results of race 19: every row from one write, so endzeit is ten times endrunden.
void checkResults(DataSource& ds) {
    ds.setRecordSource(
        Query::from(QStringLiteral("ergebnis")).where(QStringLiteral("RennenID"), Value::int32(19)));
    ds.refresh();
    for (; !ds.eof(); ds.moveNext()) {
        const Value runden = ds.field(u"endrunden");
        const Value zeit = ds.field(u"endzeit");
        ASSERT_TRUE(runden.isNumber() && zeit.isNumber());
        ASSERT_EQ(zeit.toDouble(), runden.toDouble() * 10.0);
        ASSERT_EQ(ds.field(u"qualirunden").toDouble(), runden.toDouble());
    }
}

// The results of race 17 as the qualification editor leaves them: its three values from one
// patch (the time half a second above the laps, the place following from them), or the values
// of the save before.
void checkQualification(DataSource& ds, Tally& t) {
    ds.setRecordSource(
        Query::from(QStringLiteral("ergebnis")).where(QStringLiteral("RennenID"), Value::int32(17)));
    ds.refresh();
    for (; !ds.eof(); ds.moveNext()) {
        const Value runden = ds.field(u"qualirunden");
        if (!runden.isNumber() || runden.toDouble() < 100)
            continue;
        ++t.patchedRows;
        ASSERT_EQ(ds.field(u"qualizeit").toDouble(), runden.toDouble() + 0.5);
        ASSERT_EQ(ds.field(u"qualiplazierung").toDouble(), double(std::int64_t(runden.toDouble()) % 3 + 1));
    }
}

void showAndReport(race::RaceFile& file, const QString& out) {
    browser::RaceList list;
    browser::RennenFuellen(list, file.dataKorax);
    for (int i = 0; i < list.count(); ++i)
        if (list.entries()[i].id == 17)
            list.select(i);
    ASSERT_NE(list.selected(), nullptr);
    browser::RaceDetail view;
    browser::DetailInputs in;
    in.raceId = 17;
    in.txtSpuren = QStringLiteral("2");
    browser::lbRennen_FelderFuellen(view, in, file);
    report::ReportInputs r = report::test::baseInputs(17, out);
    r.chkAusgabe = {1, 1, 1, 0, 1, 1, 0, 1, 1};
    report::writeReport(r, file);
}

// One round of a reader beside a writer whose every state of the file is made of whole pages
// with complete rows: the laps of race 17 as the window, the command line and a plain refresh
// read them, the results of race 19 and the race list, each complete and as written. A round
// may fail only with a DbError.
void readWhileWritten(DataSource& dataKorax, DataSource& dataKorax1, Tally& t) {
    checkLaps(dataKorax, t);
    for (const auto reading : {ReadScope::Reading::AsAsked, ReadScope::Reading::Following}) {
        if (::testing::Test::HasFatalFailure())
            return;
        const ReadScope scope(dataKorax.database(), reading);
        checkLaps(dataKorax, t);
    }
    if (::testing::Test::HasFatalFailure())
        return;
    checkResults(dataKorax1);
    if (::testing::Test::HasFatalFailure())
        return;
    browser::RaceList list;
    browser::RennenFuellen(list, dataKorax);
    ASSERT_EQ(list.count(), 2) << "the race list lost a race";
}

// Every value of every table, for comparing two reads of one file.
std::vector<std::vector<Value>> everything(Database& db) {
    std::vector<std::vector<Value>> out;
    for (const QString& t : db.tableNames()) {
        const auto data = db.snapshot(t);
        for (qsizetype r = 0; r < data->rowCount(); ++r) {
            std::vector<Value> row{Value::text(t)};
            for (int c = 0; c < int(data->def().columns.size()); ++c)
                row.push_back(data->value(r, c));
            out.push_back(std::move(row));
        }
    }
    return out;
}

TEST(ConcurrentWriter, ReaderSeesCompleteRowsAndTheFinalStateAfterwards) {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<test::RaceFixture>> fixtures;
    QStringList plan;
    const QString target = dir.filePath(QStringLiteral("trakondatv1.mdb"));
    plan << target;
    for (int g = 0; g < kGenerations; ++g) {
        fixtures.push_back(std::make_unique<test::RaceFixture>(2));
        plan << writeGeneration(*fixtures.back(), g);
    }
    ASSERT_TRUE(QFile::copy(plan[1], target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    const QString planFile = dir.filePath(QStringLiteral("plan.txt"));
    {
        QFile f(planFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plan.join(u'\n').toUtf8());
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));

    race::RaceFile file;
    file.setDatabaseName(target);
    DataSource& dataKorax = file.dataKorax;
    DataSource& dataKorax1 = file.dataKorax1;
    Tally t;
    checkLaps(dataKorax, t); // opened before the writer starts, as the window is
    ASSERT_EQ(t.lapRows, 24 + kStints * kLapsPerGeneration);

    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPlanVariable), planFile);
    writer.setProcessEnvironment(env);
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ConcurrentWriterHelper.CopiesPagesOfGenerations")});
    ASSERT_TRUE(writer.waitForStarted(30000));
    const BusyThreads busy;

    // Bounded in rounds and time; the writer usually finishes first.
    QElapsedTimer clock;
    clock.start();
    bool writing = true;
    test::Watchdog watchdog(std::chrono::seconds(60)); // a reading round that never ends
    while (writing && t.rounds < 20000 && clock.elapsed() < 30000) {
        ++t.rounds;
        watchdog.begin("reading round " + std::to_string(t.rounds));
        try {
            const qint64 before = t.lapRows;
            checkLaps(dataKorax, t);
            t.lapCounts.insert(t.lapRows - before);
            checkResults(dataKorax1);
            checkQualification(dataKorax1, t);
            if (t.rounds % 5 == 0)
                showAndReport(file, out);
        } catch (const DbError& e) {
            ASSERT_FALSE(e.message().isEmpty());
            ++t.failedSteps;
        }
        if (HasFatalFailure())
            break;
        writing = !writer.waitForFinished(0);
    }
    if (writing && !writer.waitForFinished(60000)) {
        writer.kill();
        writer.waitForFinished();
    }
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit)
        << writer.errorString().toStdString() << " after " << t.rounds << " rounds";
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardOutput().toStdString();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(readAll(target), readAll(plan.last())) << "the writer left the file unfinished";

    // The writer has stopped: the long-lived sources now read what a fresh open reads.
    Tally final;
    checkLaps(dataKorax, final);
    EXPECT_EQ(final.lapRows, 24 + kStints * kLapsPerGeneration * kGenerations);
    checkResults(dataKorax1);
    Database fresh(target);
    EXPECT_TRUE(everything(dataKorax.database()) == everything(fresh))
        << "a refresh differs from a fresh open";

    // And so does the report: the same bytes as the report of a freshly opened file.
    const QString again = dir.filePath(QStringLiteral("again"));
    ASSERT_TRUE(QDir().mkpath(again));
    showAndReport(file, out);
    {
        race::RaceFile reopened;
        file.close();
        reopened.setDatabaseName(target);
        showAndReport(reopened, again);
    }
    const QStringList reports = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(reports.size(), 1) << reports.join(u' ').toStdString();
    EXPECT_EQ(readAll(QDir(out).filePath(reports.front())), readAll(QDir(again).filePath(reports.front())));

    std::printf(
        "concurrent writer: %d generations, %d reading rounds, %lld lap rows checked, %zu different lap "
        "counts seen, %d result rows read as patched in place, %d rounds failed cleanly while pages were "
        "half "
        "copied\n",
        kGenerations, t.rounds, static_cast<long long>(t.lapRows), t.lapCounts.size(), t.patchedRows,
        t.failedSteps);
}

// Two saves of one file, and a writer that turns the one into the other and back without a
// pause, one whole page per write: every state of the file is made of whole pages of the two
// saves, each with complete rows. Whatever a refresh returns is made of such rows, whether it
// reads a table whole or as asked; a refresh may fail only with a DbError.
TEST(ConcurrentWriter, PagesRewrittenBackAndForthGiveCompleteRows) {
    test::RaceFixture first(2);
    test::RaceFixture second(2);
    const QByteArray older = readAll(writeGeneration(first, 8));
    const QByteArray newer = readAll(writeGeneration(second, 9));
    ASSERT_LE(older.size(), newer.size());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("trakondatv1.mdb"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(newer), newer.size());
    }
    std::vector<qsizetype> differing;
    for (qsizetype p = 0; p < older.size() / kPage; ++p)
        if (older.mid(p * kPage, kPage) != newer.mid(p * kPage, kPage))
            differing.push_back(p);
    ASSERT_FALSE(differing.empty());

    DataSource dataKorax;
    DataSource dataKorax1;
    dataKorax.setDatabaseName(target);
    dataKorax1.setDatabaseName(target);
    Tally t;
    checkLaps(dataKorax, t); // opened on a complete file

    std::atomic<bool> stop{false};
    std::atomic<long> writes{0};
    std::thread writer([&] {
        // Unbuffered: each page goes to the file with one write of its own.
        QFile file(target);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            return;
        for (bool toOlder = true; !stop.load(); toOlder = !toOlder) {
            const QByteArray& from = toOlder ? older : newer;
            for (const qsizetype p : differing) {
                if (!file.seek(p * kPage) || file.write(from.constData() + p * kPage, kPage) != kPage)
                    break;
                ++writes;
            }
        }
    });
    QElapsedTimer clock;
    clock.start();
    int complete = 0;
    while (clock.elapsed() < 1500 && !HasFatalFailure()) {
        ++t.rounds;
        try {
            readWhileWritten(dataKorax, dataKorax1, t);
            ++complete;
        } catch (const DbError& e) {
            ASSERT_FALSE(e.message().isEmpty());
            ++t.failedSteps;
        }
    }
    stop = true;
    writer.join();
    ASSERT_GT(writes.load(), 0);
    EXPECT_GT(complete, 0) << "no refresh got through in " << t.rounds << " rounds";
    std::printf("pages rewritten back and forth: %zu pages, %ld writes, %d rounds, %d complete, %d failed "
                "cleanly, %lld lap rows checked\n",
                differing.size(), writes.load(), t.rounds, complete, t.failedSteps,
                static_cast<long long>(t.lapRows));
}

// Rewritten as a whole (a compacted copy put in its place), a file may hold its tables at other
// pages than before. An open database notices at its next snapshot that the catalog changed and
// reads the tables from where they are now; the definitions it handed out stay valid.
TEST(ConcurrentWriter, AnOpenDatabaseFollowsTablesThatMoved) {
    test::RaceFixture small(2);
    test::RaceFixture large(2);
    const QString before = writeGeneration(small, 0);
    const QString after = writeGeneration(large, kGenerations - 1);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("trakondatv1.mdb"));
    ASSERT_TRUE(QFile::copy(before, target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);

    Database db(target);
    const TableDef* def = db.table(u"tblbahndaten");
    ASSERT_NE(def, nullptr);
    const std::uint32_t oldPage = def->tdefPage;
    const qsizetype tracks = db.snapshot(u"tblbahndaten")->rowCount();
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(readAll(after));
    }
    EXPECT_EQ(db.snapshot(u"tblbahndaten")->rowCount(), tracks);
    ASSERT_NE(db.table(u"tblbahndaten")->tdefPage, oldPage) << "the fixture no longer moves the table";
    EXPECT_EQ(def->name, QStringLiteral("tblbahndaten")); // still readable (the sanitizers check)
    Database fresh(target);
    EXPECT_TRUE(everything(db) == everything(fresh));
}

// A table that appears in the catalog after the open (the catalog was read half written, or
// the table is new) is found by the next refresh that asks for it.
TEST(ConcurrentWriter, ATableThatAppearsLaterIsFound) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, bool both) {
        const QString path = dir.filePath(name);
        JetWriter w(path);
        w.addTable(QStringLiteral("eins"), {{QStringLiteral("Nr"), ColumnType::LongInteger}})
            .addRow({Value::int32(1)});
        if (both)
            w.addTable(QStringLiteral("zwei"), {{QStringLiteral("Nr"), ColumnType::LongInteger}})
                .addRow({Value::int32(2)});
        w.finish();
        return path;
    };
    const QString target = write(QStringLiteral("trakondatv1.mdb"), false);
    const QString later = write(QStringLiteral("later.mdb"), true);
    DataSource ds;
    ds.setDatabaseName(target);
    ds.setRecordSource(QStringLiteral("zwei"));
    EXPECT_THROW(ds.refresh(), DbError);
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(readAll(later));
    }
    ds.refresh();
    ASSERT_FALSE(ds.eof());
    EXPECT_EQ(ds.field(u"Nr"), Value::int32(2));
}

} // namespace
