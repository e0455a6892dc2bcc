// Every option of korax2web-cli against one table of bad values. Whatever comes in, the
// command ends with exit 0, 1 or 2, never with a crash; a refusal (1 or 2) prints a message on
// stderr, nothing on stdout, and writes nothing: no report, no temporary file, no setting, no
// file in the working folder. Some options must refuse every bad value; the texts that the
// window itself takes unchecked (lanes, anomaly threshold) may also lead to a report, which
// then is the one file in the output folder.

#include "support/bad_texts.h"
#include "support/cli_run.h"
#include "support/path_form.h"
#include "support/race_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using korax::test::CliRun;
using korax::test::RaceFixture;
using korax::test::runCli;

namespace {

enum class Expect {
    Refused,      // exit 1 or 2 for every bad value
    RefusedOrRun, // the value may be one the window takes unchecked
};

struct Option {
    const char* name;
    Expect expect;
    // The command line for a value; "DB" and "OUT" stand for the database and output folder.
    QStringList (*args)(const QString& value);
    bool writesFile;
};

QStringList withValue(QStringList args, const QString& value) {
    for (QString& a : args)
        a.replace(QStringLiteral("VALUE"), value);
    return args;
}

const Option kOptions[] = {
    {"db", Expect::Refused,
     [](const QString& v) {
         return QStringList{"--db", v, "races"};
     },
     false},
    {"db_with_equals", Expect::Refused,
     [](const QString& v) {
         return QStringList{"--db=" + v, "show"};
     },
     false},
    {"show_race", Expect::Refused,
     [](const QString& v) {
         return QStringList{"--db", "DB", "show", "--race", v};
     },
     false},
    {"report_race", Expect::Refused,
     [](const QString& v) { return QStringList{"--db", "DB", "report", "--race", v, "--out", "OUT"}; }, true},
    {"report_out", Expect::Refused,
     [](const QString& v) {
         return QStringList{"--db", "DB", "report", "--out", v};
     },
     true},
    {"set_ordner", Expect::Refused,
     [](const QString& v) {
         return withValue({"--db", "DB", "report", "--set", "Ordner=VALUE"}, v);
     },
     true},
    {"set_malformed", Expect::Refused,
     [](const QString& v) { return QStringList{"--db", "DB", "report", "--out", "OUT", "--set", v}; }, true},
    {"set_chk", Expect::Refused,
     [](const QString& v) {
         return withValue({"--db", "DB", "report", "--out", "OUT", "--set", "CHK2=VALUE"}, v);
     },
     true},
    {"set_farbe", Expect::Refused,
     [](const QString& v) {
         return withValue({"--db", "DB", "report", "--out", "OUT", "--set", "Farbe3=VALUE"}, v);
     },
     true},
    {"set_spuren_report", Expect::RefusedOrRun,
     [](const QString& v) {
         return withValue({"--db", "DB", "report", "--out", "OUT", "--set", "Spuren=VALUE"}, v);
     },
     true},
    {"set_spuren_show", Expect::RefusedOrRun,
     [](const QString& v) {
         return withValue({"--db", "DB", "show", "--set", "Spuren=VALUE"}, v);
     },
     false},
    {"set_anomalie", Expect::RefusedOrRun,
     [](const QString& v) {
         return withValue({"--db", "DB", "report", "--out", "OUT", "--set", "Anomalie=VALUE"}, v);
     },
     true},
    {"set_minzeit", Expect::RefusedOrRun,
     [](const QString& v) {
         return withValue({"--db", "DB", "report", "--out", "OUT", "--set", "MinZeit=VALUE"}, v);
     },
     true},
    {"srt_race", Expect::Refused,
     [](const QString& v) { return QStringList{"--db", "DB", "srt", "--race", v, "--out", "OUT"}; }, true},
    {"srt_out", Expect::Refused,
     [](const QString& v) {
         return QStringList{"--db", "DB", "srt", "--out", v};
     },
     true},
    {"quali_id", Expect::RefusedOrRun,
     [](const QString& v) {
         return QStringList{"--db", "DB", "quali", "--id", v, "--pos", "1", "--zeit", "5.5", "--runden", "3"};
     },
     false},
    {"quali_pos", Expect::RefusedOrRun,
     [](const QString& v) {
         return QStringList{"--db", "DB", "quali", "--id", "1", "--pos", v, "--zeit", "5.5", "--runden", "3"};
     },
     false},
    {"quali_zeit", Expect::RefusedOrRun,
     [](const QString& v) {
         return QStringList{"--db", "DB", "quali", "--id", "1", "--pos", "1", "--zeit", v, "--runden", "3"};
     },
     false},
    {"quali_runden", Expect::RefusedOrRun,
     [](const QString& v) {
         return QStringList{"--db", "DB", "quali", "--id", "1", "--pos", "1", "--zeit", "5.5", "--runden", v};
     },
     false},
    {"dump_table", Expect::Refused,
     [](const QString& v) {
         return QStringList{"--db", "DB", "dump", v};
     },
     false},
};

class BadInput : public ::testing::TestWithParam<Option> {
protected:
    void SetUp() override {
        fixture.race(17, "Club Cup", "24.12.2018", "14:30");
        fixture.result(17, QString::fromUtf8("Jürgen Müller"), 1, 123, 300.5).set("Auto", "Kadett");
        fixture.stintWithLaps(17, 1, 1, 1, QString::fromUtf8("Jürgen Müller"), {5.1, 9.5, 5.2});
        fixture.stintWithLaps(17, 1, 1, 2, "Anna", {6.0, 5.9});
        db = fixture.write();
    }

    RaceFixture fixture{2};
    QString db;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Dirs);
}

TEST_P(BadInput, ClearMessageOrAReportNeverACrash) {
    const Option& o = GetParam();
    int refused = 0;
    for (const korax::test::BadText& v : korax::test::badTexts()) {
        SCOPED_TRACE(std::string(o.name) + " = " + v.name);
        QTemporaryDir work; // the working folder: must stay empty
        QTemporaryDir out;
        QTemporaryDir settings;
        QStringList args = o.args(v.text);
        for (QString& a : args) {
            if (a == QLatin1String("DB"))
                a = db;
            else if (a == QLatin1String("OUT"))
                a = out.path();
        }
        const QByteArray before = readAll(db);
        const CliRun r = runCli(args, work.path(), settings.path(), QStringLiteral("de_DE.UTF-8"));
        ASSERT_GE(r.exitCode, 0) << "crashed or hung";
        ASSERT_LE(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(filesIn(work.path()).isEmpty()) << filesIn(work.path()).join(u' ').toStdString();
        EXPECT_TRUE(filesIn(settings.path()).isEmpty()) << "a setting was stored";
        if (r.exitCode != 0) {
            ++refused;
            const QString message = r.err.trimmed();
            EXPECT_FALSE(message.isEmpty());
            // One clear message: short, quoting at most the start of a long text, and without
            // control characters that would act on the terminal.
            EXPECT_LT(message.size(), 500) << message.left(200).toStdString();
            for (QChar ch : message)
                EXPECT_FALSE(ch.category() == QChar::Other_Control && ch != u'\n')
                    << "a control character in the message";
            EXPECT_FALSE(message.contains(QLatin1String("terminate"))) << message.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.left(200).toStdString();
            EXPECT_TRUE(filesIn(out.path()).isEmpty()) << filesIn(out.path()).join(u' ').toStdString();
            EXPECT_TRUE(readAll(db) == before) << "a refused command changed the database";
        } else {
            EXPECT_NE(o.expect, Expect::Refused) << "accepted: " << r.out.left(200).toStdString();
            if (o.writesFile) {
                const QStringList written = filesIn(out.path());
                ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
                EXPECT_EQ(korax::test::pathForm(r.out.trimmed()),
                          korax::test::pathForm(QDir(out.path()).filePath(written.front())));
            }
        }
    }
    if (o.expect == Expect::Refused) {
        EXPECT_EQ(refused, int(korax::test::badTexts().size()));
    }
}

std::string optionName(const ::testing::TestParamInfo<Option>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Options, BadInput, ::testing::ValuesIn(kOptions), optionName);

// Lane counts the window's 16-bit loop could never run are refused by the report and by the
// detail view alike, and quickly: neither walks a million lanes first.
TEST(BadInputLanes, HugeLaneCountsAreRefusedByReportAndShow) {
    RaceFixture f(2);
    f.race(17, "Club Cup", "24.12.2018", "14:30");
    f.stintWithLaps(17, 1, 1, 1, "Anna", {6.0, 5.9});
    const QString db = f.write();
    QTemporaryDir settings;
    QTemporaryDir out;
    for (const char* lanes : {"999999999", "32768", "99999999999999999999"}) {
        SCOPED_TRACE(lanes);
        const QString set = QStringLiteral("Spuren=") + QLatin1String(lanes);
        // Of the report's sections, the top 20 walks every lane (the lane records stop at 8).
        const CliRun report =
            runCli({"--db", db, "report", "--out", out.path(), "--set", set, "--set", "CHK4=1"}, out.path(),
                   settings.path());
        EXPECT_EQ(report.exitCode, 1) << report.err.toStdString();
        EXPECT_TRUE(report.err.contains(QString::fromUtf8("Spurenzahl"))) << report.err.toStdString();
        const CliRun show = runCli({"--db", db, "show", "--set", set}, out.path(), settings.path());
        EXPECT_EQ(show.exitCode, 1) << show.err.toStdString();
        EXPECT_TRUE(show.err.contains(QString::fromUtf8("Spurenzahl"))) << show.err.toStdString();
        EXPECT_TRUE(filesIn(out.path()).isEmpty());
    }
    // The largest count the loop can hold still runs.
    const CliRun most = runCli({"--db", db, "show", "--set", "Spuren=32767"}, out.path(), settings.path());
    EXPECT_EQ(most.exitCode, 0) << most.err.toStdString();
    EXPECT_EQ(most.out.count(QStringLiteral("Lauf Spur Runde Zeit")), 32767);
}

} // namespace
