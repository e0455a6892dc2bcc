#include "stats/archive.h"
#include "support/qstring_printer.h"
#include "web/pages.h"
#include "web/stats_pages.h"

#include <gtest/gtest.h>

using namespace korax;
using base::Value;

namespace {

browser::FastLap fastLap(int lap, double time) {
    return {Value::int32(1),   Value::int32(1),   Value::int32(1),
            Value::int32(lap), Value::real(time), QStringLiteral("Anna")};
}

browser::ResultRow result(int place, double laps, double time) {
    browser::ResultRow r;
    r.endplazierung = Value::int32(place);
    r.fahrer = Value::text(QStringLiteral("Fahrer %1").arg(place));
    r.endrunden = Value::real(laps);
    r.endzeit = Value::real(time);
    return r;
}

// A four-hour race as the race program writes it: the start as two texts, the duration in
// seconds, laps on both sides of a minute in one lane's fastest laps.
web::RaceData enduranceRace() {
    web::RaceData d;
    d.race.id = 7;
    d.race.name = Value::text(QStringLiteral("24 Runden"));
    d.race.datum = Value::text(QStringLiteral("27.02.2014"));
    d.race.uhrzeit = Value::text(QStringLiteral("14:30:00"));
    d.race.vorgabeDauer = Value::int32(14400);
    d.race.vorgabe = Value::text(QStringLiteral("Sekunden"));
    d.results = {result(1, 241, 14400), result(2, 240.52, 14363.299)};
    d.fastestLaps = {{1, {fastLap(3, 59.306), fastLap(9, 60.583)}}, {2, {fastLap(4, 59.9994)}}};
    return d;
}

// The forms that once differed from page to page, each now in its one form.
TEST(PageForms, ARacePageWritesDatesTimesAndCountsInOneForm) {
    const QString html = QString::fromUtf8(web::racePage(enduranceRace()));
    EXPECT_TRUE(html.contains(QStringLiteral("<dt>Start</dt><dd>27.02.2014 14:30</dd>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<dt>Zeit</dt><dd>14.400 Sekunden</dd>")));
    // Totals always with hours.
    EXPECT_TRUE(html.contains(QStringLiteral(">4:00:00,000<")));
    EXPECT_TRUE(html.contains(QStringLiteral(">3:59:23,299<")));
    EXPECT_TRUE(html.contains(QStringLiteral(">240,52<")));
    // One lane's column holds a lap of a minute: all of it in minutes; the other lane's not.
    EXPECT_TRUE(html.contains(QStringLiteral(">0:59,306<")));
    EXPECT_TRUE(html.contains(QStringLiteral(">1:00,583<")));
    EXPECT_TRUE(html.contains(QStringLiteral(">59,999<")));
    EXPECT_FALSE(html.contains(QStringLiteral(">59,306<")));
    EXPECT_FALSE(html.contains(QStringLiteral("2014.02.27")));
}

TEST(PageForms, TheCsvKeepsItsSecondsWhereThePageWritesMinutes) {
    const web::Table t = web::fastestLapsTable(enduranceRace());
    const QString html = web::tableHtml(t);
    EXPECT_TRUE(html.contains(QStringLiteral(">0:59,306<")) && html.contains(QStringLiteral(">0:59,999<")));
    const QByteArray plain = web::tableCsv(t), sheet = web::tableCsv(t, text::CsvForm::Spreadsheet);
    EXPECT_TRUE(plain.contains(",59.306,") && plain.contains(",60.583,")) << plain.toStdString();
    EXPECT_TRUE(sheet.contains(";59,306;") && sheet.contains(";60,583;")) << sheet.toStdString();
}

TEST(PageForms, ATrackPageGroupsItsCounts) {
    stats::TrackPage page;
    page.name = QStringLiteral("Holzbahn");
    page.races = 1234;
    page.cleanLaps = 158924;
    page.median = 62.5;
    const QString html = QString::fromUtf8(web::trackPage(stats::Archive(), page, web::Links::server()));
    EXPECT_TRUE(html.contains(QStringLiteral("1.234 Rennen, 158.924 saubere Runden, Median aller Spuren "
                                             "1:02,500 min.")))
        << html.toStdString();
}

} // namespace
