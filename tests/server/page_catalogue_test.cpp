// The page catalogue: a pattern matches exactly its addresses, and on a generated database
// every entry answers on the server with its content type and every published one is a file
// of the static site.

#include "db/data_source.h"
#include "demo/race_generator.h"
#include "publish/static_site.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "server/server_harness.h"
#include "stats/archive.h"
#include "stats/drivers.h"
#include "stats/standings.h"
#include "web/links.h"
#include "web/page_catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korax;
using namespace korax::server::test;

namespace {

// Each entry's address and key for the database: its first race, driver, season and track.
struct Address {
    QByteArray path;
    web::PageKey key;
};

Address addressOf(const web::Page& page, const stats::Archive& archive) {
    const QString pattern = page.pattern;
    const bool driver = pattern.startsWith(u"/fahrer/") || pattern.startsWith(u"/api/drivers/");
    web::PageKey key;
    key.path = pattern;
    key.race = archive.races().front().id;
    key.name = driver ? stats::driverList(archive).front().name : archive.tracks().front().name;
    key.year = QString::number(stats::seasons(archive).front());
    key.file = QStringLiteral("boxen.svg");
    QString path = pattern;
    path.replace(QLatin1String("{id}"), QString::number(key.race));
    path.replace(QLatin1String("{name}"), web::percentEncoded(key.name));
    path.replace(QLatin1String("{year}"), key.year);
    path.replace(QLatin1String("{chart}"), key.file);
    return {path.toUtf8(), key};
}

TEST(PageCatalogue, EveryEntryAnswersAndEveryPublishedOneIsAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("rennen.mdb"));
    demo::RaceGeneratorOptions options;
    options.seed = 5;
    options.raceCount = 3;
    options.runMinutes = 1;
    demo::generateRaceDatabase(file, options);
    race::RaceFile raceFile;
    raceFile.setDatabaseName(file);
    const stats::Archive archive = stats::Archive::read(raceFile.dataKorax, raceFile.detectKoraxVers());

    publish::SiteOptions site;
    site.folder = dir.filePath(QStringLiteral("site"));
    const publish::SiteResult written = publish::writeSite(site, raceFile);
    EXPECT_TRUE(written.failures.isEmpty()) << written.failures.join(u'\n').toStdString();

    TestServer server(file);
    for (const web::Page& page : web::pageCatalogue()) {
        if (page.contentType == "text/event-stream") // streams until the client goes
            continue;
        const Address a = addressOf(page, archive);
        const Response r = get(server.port(), a.path);
        EXPECT_EQ(r.status, 200) << a.path.toStdString();
        EXPECT_EQ(r.headers.value("content-type"), page.contentType) << a.path.toStdString();
        if (page.published) {
            const QFileInfo written(QDir(site.folder).filePath(web::pageFile(page, a.key)));
            EXPECT_TRUE(written.isFile() && written.size() > 0) << written.filePath().toStdString();
        }
    }
}

} // namespace
