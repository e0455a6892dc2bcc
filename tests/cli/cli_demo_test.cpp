#include "db/data_source.h"
#include "support/cli_run.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace korax::cli {
namespace {

// The demo as README starts it: a generated database and the report of its newest race, with
// every section, in a folder that the window and the command line can then be started in.
TEST(CliDemo, MakesTheDatabaseAndTheFullReportOfTheNewestRace) {
    QTemporaryDir home;
    const test::CliRun p = test::runCli({"demo"}, home.path(), home.path(), QStringLiteral("C"), 300000);
    ASSERT_EQ(p.exitCode, 0) << p.err.toStdString();

    const QDir demo(QDir(home.path()).filePath("korax2web-demo"));
    const QString report = p.out.trimmed();
    EXPECT_EQ(QFileInfo(report).absolutePath(), demo.absolutePath());
    EXPECT_TRUE(report.endsWith("-Details.htm")) << report.toStdString();
    ASSERT_TRUE(QFileInfo(demo.filePath("trakondatv1.mdb")).isFile());

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray html = file.readAll();
    for (const char* section : {"Qualifikation", "Wertung", "Top 20",
                                "Stint\xFC"
                                "bersicht",
                                "Spur\xFC"
                                "bersicht",
                                "Fahrer\xFC"
                                "bersicht",
                                "Stint Details"})
        EXPECT_TRUE(html.contains(section)) << section;
    EXPECT_TRUE(html.endsWith("</html>\r\n"));

    // Several races, each on a track of 4 to 6 lanes, with several heats.
    db::DataSource stints;
    stints.setDatabaseName(demo.filePath("trakondatv1.mdb"));
    stints.setRecordSource(db::Query::from("fahrerlaufergtab"));
    stints.refresh();
    QMap<qint64, int> lanesOfRace;
    QSet<qint64> heats;
    for (; !stints.eof(); stints.moveNext()) {
        const qint64 race = stints.field(u"RennenID").integer();
        lanesOfRace[race] = std::max(lanesOfRace.value(race), int(stints.field(u"SpurNr").integer()));
        heats.insert(stints.field(u"Durchgang").integer());
    }
    EXPECT_GE(lanesOfRace.size(), 3);
    for (int lanes : lanesOfRace)
        EXPECT_TRUE(lanes >= 4 && lanes <= 6) << lanes;
    EXPECT_GE(heats.size(), 2);
}

} // namespace
} // namespace korax::cli
