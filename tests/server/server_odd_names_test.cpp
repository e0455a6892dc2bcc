// Odd names on the server and in the static export: every page that either links answers, and
// both have the same pages. Names with control characters, a season of the year 0000, a race
// on no track, names that a spreadsheet would run as formulas: the CSV neutralises them, the
// pages show control characters as escapes instead of raw.
#include "publish/static_site.h"
#include "race/race_file.h"
#include "server/server_fixture.h"
#include "server/server_harness.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace korax;
using namespace korax::server::test;

namespace {

constexpr int kMostPages = 400; // the crawl ends there: the database has some 40

QStringList hrefs(const QByteArray& page) {
    QStringList out;
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (auto m = href.globalMatch(QString::fromUtf8(page)); m.hasNext();)
        if (const QString h = m.next().captured(1).section(u'#', 0, 0); !h.isEmpty())
            out += QString(h).replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

QString titleOf(const QByteArray& page) {
    const qsizetype from = page.indexOf("<title>"), to = page.indexOf("</title>");
    return from < 0 || to < from ? QString() : QString::fromUtf8(page.mid(from + 7, to - from - 7));
}

// A page's kind as both name it: "" for the archive, "fahrer", "fahrer/*" for a driver's page.
QString kindOf(QString path) {
    if (path.endsWith(QLatin1String(".html")))
        path.chop(5);
    if (path == QLatin1String("index"))
        return {};
    const qsizetype slash = path.indexOf(u'/');
    return slash < 0 ? path : path.left(slash) + QStringLiteral("/*");
}

// Raw control characters other than tab and line breaks: none may stand in a page.
bool rawControl(const QByteArray& page) {
    return std::any_of(page.begin(), page.end(), [](char c) {
        return (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
    });
}

using Pages = std::set<std::pair<QString, QString>>; // kind, title

class OddNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        korax::test::RaceFixture f(2);
        addRaces(f);
        addHostileRaces(f);
        file = dir.filePath(QStringLiteral("trakondatv1.mdb"));
        ASSERT_TRUE(QFile::copy(f.write(), file));
    }
    QTemporaryDir dir;
    QString file;
};

TEST_F(OddNames, TheServerAndTheExportHaveTheSamePagesAndEveryLinkAnswers) {
    TestServer server(file);
    Pages served;
    std::set<QString> seen{QStringLiteral("/")};
    std::vector<QString> queue{QStringLiteral("/")};
    QByteArray driverCsv;
    for (std::size_t i = 0; i < queue.size() && i < kMostPages; ++i) {
        const Response r = get(server.port(), queue[i].toUtf8());
        ASSERT_EQ(r.status, 200) << queue[i].toStdString();
        if (!r.headers.value("content-type").startsWith("text/html"))
            continue;
        const QString path = QUrl::fromPercentEncoding(queue[i].toUtf8()).mid(1);
        if (path.endsWith(QLatin1String(".htm")))
            continue; // the classic report, kept as the race program wrote it
        EXPECT_FALSE(rawControl(r.body)) << queue[i].toStdString();
        if (path != QLatin1String("live") && path != QLatin1String("teilen"))
            served.insert({kindOf(queue[i].mid(1).section(u'?', 0, 0)), titleOf(r.body)});
        for (const QString& h : hrefs(r.body))
            if (h.startsWith(u'/') && !h.startsWith(QLatin1String("//")) && seen.insert(h).second)
                queue.push_back(h);
    }
    ASSERT_LT(queue.size(), std::size_t(kMostPages));

    const QString out = dir.filePath(QStringLiteral("site"));
    publish::SiteOptions options;
    options.folder = out;
    race::RaceFile raceFile;
    raceFile.setDatabaseName(file);
    ASSERT_TRUE(publish::writeSite(options, raceFile).failures.isEmpty());
    Pages exported;
    std::set<QString> files{QStringLiteral("index.html")};
    std::vector<QString> pages{QStringLiteral("index.html")};
    for (std::size_t i = 0; i < pages.size() && i < kMostPages; ++i) {
        QFile page(QDir(out).filePath(pages[i]));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << pages[i].toStdString();
        const QByteArray body = page.readAll();
        EXPECT_FALSE(rawControl(body)) << pages[i].toStdString();
        exported.insert({kindOf(pages[i]), titleOf(body)});
        const QString folder = QFileInfo(pages[i]).path();
        for (const QString& h : hrefs(body)) {
            const QString target =
                QDir::cleanPath(QDir(folder).filePath(QUrl::fromPercentEncoding(h.toUtf8())));
            EXPECT_TRUE(QFileInfo(QDir(out).filePath(target)).isFile())
                << pages[i].toStdString() << " links " << h.toStdString();
            if (target.endsWith(QLatin1String(".html")) && files.insert(target).second)
                pages.push_back(target);
        }
    }
    EXPECT_EQ(served, exported);
    // Every odd driver has a page: twelve odd ones beside those of the other races.
    EXPECT_GE(std::count_if(exported.begin(), exported.end(),
                            [](const auto& p) { return p.first == QLatin1String("fahrer/*"); }),
              kOddNames.size());
    EXPECT_FALSE(seen.count(QStringLiteral("/wertung/0000")));
    EXPECT_FALSE(seen.count(QStringLiteral("/bahnen/")));
}

TEST_F(OddNames, CsvCellsAreNoFormulasAndPagesShowControlCharactersAsEscapes) {
    TestServer server(file);
    const Response drivers = get(server.port(), "/fahrer.csv");
    ASSERT_EQ(drivers.status, 200);
    for (const char* cell :
         {"\"'=HYPERLINK(\"\"x\"\")\"", "\"'+49 30 123\"", "\"'-Minus\"", "\"'@SUMME(A1)\"", "\"'\tvorn\""})
        EXPECT_TRUE(drivers.body.contains(cell)) << cell;
    for (const char* raw : {"\n=", "\n+", "\n-", "\n@", ",=", ",+", ",-M", ",@", "\"=", "\"+", "\"-", "\"@"})
        EXPECT_FALSE(drivers.body.contains(raw)) << raw;
    // A number keeps its sign: the laps of the race's winner.
    const Response results = get(server.port(), "/rennen/30/wertung.csv");
    ASSERT_EQ(results.status, 200);
    EXPECT_TRUE(results.body.contains(",-3,") || results.body.contains(",-3\r"))
        << results.body.toStdString();

    const Response page = get(server.port(), "/rennen/30");
    ASSERT_EQ(page.status, 200);
    for (const char* shown : {"Steuer\\x01zeichen", "Lösch\\x7f"})
        EXPECT_TRUE(page.body.contains(shown)) << shown;
}

} // namespace
