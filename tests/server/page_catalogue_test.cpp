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
#include "support/csv_reader.h"
#include "web/links.h"
#include "web/page_catalogue.h"
#include "web/table.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korax;
using namespace korax::server::test;

namespace {

// Each entry's address and key for the database: its first race, driver, season and track.
struct Address {
    // The request address in bytes, with its placeholders filled in and its name percent-encoded.
    QByteArray path;
    // The same values in plain form, from which web::pageFile finds the page's file in the site.
    web::PageKey key;
};

// Every field of the key is filled whichever page is asked for, since replacing a placeholder that
// the pattern lacks changes nothing. The archive must hold at least one race, driver, season and
// track, because front() on an empty list is undefined.
Address addressOf(const web::Page& page, const stats::Archive& archive) {
    const QString pattern = page.pattern;
    // {name} stands for a driver under these two prefixes and for a track elsewhere, so a new
    // driver page under another prefix has to be added here.
    const bool driver = pattern.startsWith(u"/fahrer/") || pattern.startsWith(u"/api/drivers/");
    web::PageKey key;
    key.path = pattern;
    key.race = archive.races().front().id;
    key.name = driver ? stats::driverList(archive).front().name : archive.tracks().front().name;
    key.year = QString::number(stats::seasons(archive).front());
    key.file = QStringLiteral("boxen.svg");
    QString path = pattern;
    path.replace(QLatin1String("{id}"), QString::number(key.race));
    // The encoding goes into the address alone; key.name keeps the name as stored.
    path.replace(QLatin1String("{name}"), web::percentEncoded(key.name));
    path.replace(QLatin1String("{year}"), key.year);
    path.replace(QLatin1String("{chart}"), key.file);
    return {path.toUtf8(), key};
}

// A spreadsheet field as the plain form writes it: DD.MM.YYYY as ISO, a decimal comma as a point.
QString plainOf(QString field) {
    // The fourth group keeps whatever follows the year, so "11.01.2014 12:00:00" becomes
    // "2014-01-11 12:00:00" with its time intact.
    static const QRegularExpression date(QStringLiteral("^(\\d\\d)\\.(\\d\\d)\\.(\\d{4})(.*)$"));
    // The optional parentheses let a dropped value through: "(2,5)" becomes "(2.5)". The anchors
    // leave a text that merely contains a comma as it is, and "-12" has no comma to change.
    static const QRegularExpression real(QStringLiteral("^\\(?-?\\d+,\\d+\\)?$"));
    if (const QRegularExpressionMatch m = date.match(field); m.hasMatch())
        return m.captured(3) + u'-' + m.captured(2) + u'-' + m.captured(1) + m.captured(4);
    if (real.match(field).hasMatch())
        field.replace(u',', u'.');
    return field;
}

// Both forms of a CSV parse back to the same rows; the spreadsheet form has the byte-order
// mark, the German titles and ";" between fields.
void expectSameRows(const QByteArray& plain, const QByteArray& sheet, const QStringList& titles = {}) {
    // An ASSERT that fails in this helper returns from the helper alone; the calling test goes on
    // with its next statement.
    ASSERT_TRUE(sheet.startsWith("\xEF\xBB\xBF"));
    ASSERT_FALSE(plain.startsWith("\xEF\xBB\xBF"));
    const QVector<QStringList> p = test::parseCsv(QString::fromUtf8(plain));
    // The three bytes of the mark are cut off before parsing, and the separator is the only other
    // difference in how the two forms are read.
    const QVector<QStringList> s = test::parseCsv(QString::fromUtf8(sheet.mid(3)), QLatin1Char(';'));
    ASSERT_EQ(p.size(), s.size());
    ASSERT_FALSE(s.isEmpty());
    // Without titles the header check is left out, as for the catalogue's pages, whose column
    // titles differ from page to page.
    if (!titles.isEmpty())
        EXPECT_EQ(s.front(), titles);
    // The comparison starts at row 1 because the headers differ between the forms, such as
    // "driver" against "Fahrer".
    for (qsizetype r = 1; r < p.size(); ++r) {
        ASSERT_EQ(p[r].size(), s[r].size()) << r;
        for (qsizetype c = 0; c < p[r].size(); ++c)
            EXPECT_EQ(p[r][c], plainOf(s[r][c])) << r << ' ' << c;
    }
}

TEST(SpreadsheetCsv, BothFormsHoldTheSameRows) {
    web::Table t;
    // The first text of each pair is the title expected in the spreadsheet form. The last one
    // contains ";", so it must be quoted there to stay one field.
    t.columns = {{QStringLiteral("Fahrer"), QStringLiteral("driver")},
                 {QStringLiteral("Datum"), QStringLiteral("date")},
                 {QStringLiteral("Zeit (s)"), QStringLiteral("time")},
                 {QStringLiteral("Abweichung (%)"), QStringLiteral("percent")},
                 {QStringLiteral("Punkte; gesamt"), QStringLiteral("points")}};
    // The values sit at edges: a text that a spreadsheet would read as a formula, numbers just
    // below a rounding step, a tiny negative, and a text with separator, quotes and line break in
    // one field. 41650.5 is 41650 days after 30 December 1899 plus half a day, thus noon on 11
    // January 2014.
    t.rows = {{web::Cell::text(QStringLiteral("=HYPERLINK(\"x\")")),
               web::Cell::date(QStringLiteral("11.01.2014"), QStringLiteral("2014-01-11")),
               web::Cell::real(59.30649999, 3), web::Cell::real(0.11945265356474344, 1),
               web::Cell::integer(qint64(-12))},
              {web::Cell::text(QStringLiteral("Zoë; \"Blitz\"\nzwei")),
               web::Cell::value(base::Value::dateTime(41650.5)),
               web::Cell::value(base::Value::real(60.5834999999)), web::Cell::real(-0.0001, 2),
               web::Cell::dropped(web::Cell::real(2.5, 1))}};
    const QByteArray plain = web::tableCsv(t);
    const QByteArray sheet = web::tableCsv(t, text::CsvForm::Spreadsheet);
    expectSameRows(plain, sheet,
                   {QStringLiteral("Fahrer"), QStringLiteral("Datum"), QStringLiteral("Zeit (s)"),
                    QStringLiteral("Abweichung (%)"), QStringLiteral("Punkte; gesamt")});
    const QVector<QStringList> rows = test::parseCsv(QString::fromUtf8(plain));
    // The formula text gets a leading apostrophe. The CSV rounds to three decimals whatever the
    // cell was given: 0.11945 made with 1 still comes out as 0.119, and 59.30649999 as 59.306.
    EXPECT_EQ(rows[1],
              (QStringList{QStringLiteral("'=HYPERLINK(\"x\")"), QStringLiteral("2014-01-11"),
                           QStringLiteral("59.306"), QStringLiteral("0.119"), QStringLiteral("-12")}));
    // -0.0001 rounds to "0" without a minus sign, and 2.5 gets no trailing zeros.
    EXPECT_EQ(rows[2],
              (QStringList{QStringLiteral("Zoë; \"Blitz\"\nzwei"), QStringLiteral("2014-01-11 12:00:00"),
                           QStringLiteral("60.583"), QStringLiteral("0"), QStringLiteral("(2.5)")}));
    // The raw bytes are compared because parsing hides the quoting: texts and dates stand in
    // quotes, numbers do not, and the row ends in CR LF.
    EXPECT_TRUE(sheet.contains("\"'=HYPERLINK(\"\"x\"\")\";\"11.01.2014\";59,306;0,119;-12\r\n"));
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

    // The site is written from the same database that the server opens below, which is what lets
    // the two be compared byte for byte.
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
            // This name hides the SiteResult above for the rest of the block.
            const QFileInfo written(QDir(site.folder).filePath(web::pageFile(page, a.key)));
            EXPECT_TRUE(written.isFile() && written.size() > 0) << written.filePath().toStdString();
        }
        if (!web::hasSpreadsheetForm(page))
            continue;
        // The spreadsheet form: the same rows on the server and in the site's second file.
        const Response sheet = get(server.port(), a.path + "?format=excel");
        EXPECT_EQ(sheet.status, 200) << a.path.toStdString();
        expectSameRows(r.body, sheet.body);
        // The same key with the flag set leads to the second file; a.key itself stays unchanged.
        web::PageKey key = a.key;
        key.spreadsheet = true;
        // There is no test of page.published here, so an entry with a spreadsheet form must have
        // its file in the site, or the ASSERT below ends the loop for the entries after it.
        QFile file(QDir(site.folder).filePath(web::pageFile(page, key)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        EXPECT_EQ(file.readAll(), sheet.body) << a.path.toStdString();
        // A format the server does not know is refused rather than answered with the plain form.
        EXPECT_EQ(get(server.port(), a.path + "?format=xls").status, 400) << a.path.toStdString();
    }
}

} // namespace
