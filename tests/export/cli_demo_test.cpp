#include "db/data_source.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korax::exporter {
namespace {

// The demo as README starts it: a generated database and the report of its newest race, with
// every section, in a folder that the window and the command line can then be started in.
TEST(CliDemo, MakesTheDatabaseAndTheFullReportOfTheNewestRace) {
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORAX2WEB_SETTINGS_DIR", home.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    p.start(QStringLiteral(KORAX_CLI_PATH), {"demo"});
    ASSERT_TRUE(p.waitForFinished(300000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QDir demo(QDir(home.path()).filePath("korax2web-demo"));
    const QString report = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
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

    // Several races with their stints and laps.
    db::DataSource races;
    races.setDatabaseName(demo.filePath("trakondatv1.mdb"));
    races.setRecordSource(db::Query::from("rennen"));
    races.refresh();
    int raceCount = 0;
    for (; !races.eof(); races.moveNext())
        ++raceCount;
    EXPECT_GE(raceCount, 3);
}

} // namespace
} // namespace korax::exporter
