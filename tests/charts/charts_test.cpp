/*
 * Draws the charts from small hand-made runs and reads the SVG back to check what a viewer would
 * see. parse turns a chart into a Parsed summary of titles, texts, lines and marks, and records a
 * failure itself if the XML is malformed. Most chart tests compare that summary with the laps that
 * went in. The last test puts three charts into one page and loads it in a real browser, which
 * also shows whether they work under a strict content policy.
 */
#include "charts/race_charts.h"
#include "charts/svg_text.h"
#include "db/data_source.h"
#include "support/headless_browser.h"
#include "support/qstring_printer.h"
#include "support/race_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>

using namespace korax;

namespace {

// What a chart holds, read back with an XML parser: a document that does not parse fails.
struct Parsed {
    QString title;
    // Element name to the number of times it was opened.
    std::map<QString, int> elements;
    QStringList texts;
    // Circles with fill none.
    int hollowMarks = 0;
    QStringList strokes;    // of the lines, casing excluded
    QStringList dashes;     // of those lines
    bool insideView = true; // every x and y attribute within the view box
    bool styleFree = true;  // no style attribute or element
};

Parsed parse(const QString& svg) {
    Parsed p;
    QXmlStreamReader xml(svg);
    double width = 0, height = 0;
    // Name of the element opened last. It is not reset at an end tag, so the whitespace test below
    // is what keeps the line breaks between elements from being taken as more text.
    QString element;
    // atEnd also becomes true on a parse error, so a malformed chart ends the loop and is reported
    // by the hasError check after it.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            element = xml.name().toString();
            ++p.elements[element];
            const auto a = xml.attributes();
            if (element == u"svg") {
                EXPECT_EQ(xml.namespaceUri(), QStringLiteral("http://www.w3.org/2000/svg"));
                // The current element is already counted, so the map has exactly one name if svg
                // came first.
                EXPECT_EQ(p.elements.size(), 1u) << "svg is the root";
                // The view box is min-x, min-y, width, height, so items 2 and 3 are the limits for
                // the checks below. If it is missing, both limits stay 0 and any positive
                // coordinate clears insideView.
                const QStringList box = a.value(QStringLiteral("viewBox")).toString().split(u' ');
                width = box.value(2).toDouble();
                height = box.value(3).toDouble();
            }
            if (element == u"style" || a.hasAttribute(QStringLiteral("style")))
                p.styleFree = false;
            for (const QString& name : {u"x"_qs, u"x1"_qs, u"x2"_qs, u"cx"_qs})
                if (a.hasAttribute(name) &&
                    (a.value(name).toDouble() < 0 || a.value(name).toDouble() > width))
                    p.insideView = false;
            for (const QString& name : {u"y"_qs, u"y1"_qs, u"y2"_qs, u"cy"_qs})
                if (a.hasAttribute(name) &&
                    (a.value(name).toDouble() < 0 || a.value(name).toDouble() > height))
                    p.insideView = false;
            if (element == u"circle" && a.value(QStringLiteral("fill")) == u"none")
                ++p.hollowMarks;
            // The stroke width tells a lane's line from its casing. Legend samples have the same
            // width and are collected too, which is why the tests expect two strokes for each
            // line.
            if (element == u"polyline" && a.value(QStringLiteral("stroke-width")) == u"2") {
                p.strokes.push_back(a.value(QStringLiteral("stroke")).toString());
                p.dashes.push_back(a.value(QStringLiteral("stroke-dasharray")).toString());
            }
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            if (element == u"title")
                p.title += xml.text();
            else if (element == u"text")
                p.texts.push_back(xml.text().toString());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return p;
}

// Durchgang 1, Lauf 2, with lanes 1 and 3 so that lane number and position in the list differ.
// Anna's name holds characters that XML must escape, and her second lap is the chaos lap. The laps
// of 9.0 and 1.0 lie outside the axis range used below.
stats::Run twoLaneRun() {
    stats::Run run{1, 2, {}};
    run.lanes.push_back({1,
                         0,
                         QStringLiteral("Anna <b>&\"'"),
                         {{1, 5.0, false, true}, {2, 5.2, true, false}, {3, 9.0, false, false}}});
    run.lanes.push_back({3, 1, QStringLiteral("Bernd"), {{1, 6.0, false, true}, {2, 1.0, false, false}}});
    return run;
}

} // namespace

TEST(Charts, LapTimesPerLaneWithHollowChaosLapsLegendAndTitle) {
    charts::ChartStyle style;
    const Parsed p = parse(charts::lapTimeChart(twoLaneRun(), 6.5, style));
    EXPECT_EQ(p.title, QStringLiteral("Rundenzeiten, Durchgang 1, Lauf 2"));
    EXPECT_TRUE(p.insideView); // 9.0 above the threshold and 1.0 below 0.95 x best stay inside
    // The lap axis is labelled with whole laps only, so a half such as 1,5 must not appear.
    EXPECT_TRUE(p.texts.contains(u"1"_qs) && p.texts.contains(u"3"_qs) && !p.texts.contains(u"1,5"_qs));
    EXPECT_TRUE(p.styleFree);
    EXPECT_EQ(p.hollowMarks, 1);
    // Three laps of Anna and two of Bernd: laps outside the axis range keep their marks.
    EXPECT_EQ(p.elements.at(u"circle"_qs), 5);
    // Each lane's line and its legend sample, in the lane's colour with its own dashes.
    EXPECT_EQ(p.strokes, (QStringList{u"#FFFF00"_qs, u"#FFFFFF"_qs, u"#FFFF00"_qs, u"#FFFFFF"_qs}));
    // Both lanes come once as a line and once as a sample in the same order, so 0 and 2 belong to
    // the first lane, 1 and 3 to the second. The dashes must differ between lanes and match within
    // one.
    EXPECT_NE(p.dashes[0], p.dashes[1]);
    EXPECT_EQ(p.dashes[1], p.dashes[3]);
    // The parser undoes the escaping, so the name has to come back exactly as it went in.
    EXPECT_TRUE(p.texts.contains(u"Spur 1: Anna <b>&\"'"_qs)) << p.texts.join(u'|').toStdString();
    EXPECT_TRUE(p.texts.contains(u"Runde"_qs));
    EXPECT_TRUE(p.texts.contains(u"Rundenzeit (s)"_qs));
    // The y axis runs from 0.95 x 5.0 to the threshold, with the German decimal comma.
    EXPECT_TRUE(std::any_of(p.texts.begin(), p.texts.end(), [](const QString& t) {
        return t.contains(u',');
    })) << p.texts.join(u'|').toStdString();
}

TEST(Charts, GapAndBoxChartsAreWellFormed) {
    const charts::ChartStyle style;
    const Parsed gaps = parse(charts::gapChart(twoLaneRun(), style));
    EXPECT_EQ(gaps.title, QStringLiteral("Abstand zum Führenden, Durchgang 1, Lauf 2"));
    // Two lanes, each with a line and a legend sample.
    EXPECT_EQ(gaps.strokes.size(), 4);
    EXPECT_TRUE(gaps.insideView);

    stats::RaceLaps race;
    race.boxes.push_back(stats::lapBox(QStringLiteral("Anna & Co"), {5.0, 5.1, 5.2, 5.3, 9.0}));
    // A single lap is enough for a box.
    race.boxes.push_back(stats::lapBox(QStringLiteral("Bernd"), {6.0}));
    const Parsed boxes = parse(charts::lapBoxChart(race, style));
    EXPECT_EQ(boxes.title, QStringLiteral("Saubere Runden je Fahrer"));
    EXPECT_EQ(boxes.elements.at(u"rect"_qs), 1 + 2); // the frame and two boxes
    EXPECT_EQ(boxes.elements.at(u"circle"_qs), 1);   // 9.0 is beyond the whisker
    EXPECT_TRUE(boxes.texts.contains(u"Anna & Co"_qs));
    EXPECT_TRUE(boxes.insideView);
    // Nothing to draw is still a chart.
    EXPECT_FALSE(parse(charts::lapBoxChart(stats::RaceLaps{}, style)).title.isEmpty());
    EXPECT_FALSE(parse(charts::lapTimeChart(stats::Run{}, 8.0, style)).title.isEmpty());
}

TEST(Charts, BestLapPerRaceOneLinePerTrack) {
    test::RaceFixture f(2);
    f.race(1, "Eins", "01.03.2019");
    // Only this race is on another track, so races 1 and 3 share one line and race 2 has a line of
    // its own with a single point.
    f.race(2, "Zwei", "01.06.2019").set("BahnName", "Wald<bahn>");
    f.race(3, "Drei", "01.09.2019");
    // The best laps are 5.1, 5.2 and 5.3; the 6.0 is slower in each race and must not be the one
    // picked.
    for (int r = 1; r <= 3; ++r)
        f.stintWithLaps(r, 1, 1, 1, "Anna", {5.0 + r * 0.1, 6.0});
    db::DataSource source;
    source.setDatabaseName(f.write());
    const stats::Archive archive = stats::Archive::read(source, 2);
    const stats::DriverPage page = stats::driverPage(archive, source, 0, stats::LapRules{1, 8});
    const Parsed p = parse(charts::bestLapChart(archive, page, charts::ChartStyle{}));
    EXPECT_EQ(p.title, QStringLiteral("Beste Runde je Rennen: Anna"));
    EXPECT_EQ(p.strokes.size(), 4); // two tracks, each a line and a legend sample
    EXPECT_TRUE(p.texts.contains(u"Wald<bahn>"_qs));
    // The time axis is labelled with dates of the season.
    EXPECT_EQ(p.texts.filter(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.2019$"))).size(), 5);
    EXPECT_TRUE(p.insideView);
}

TEST(SvgText, EscapesWhatXmlCannotHoldAsText) {
    EXPECT_EQ(charts::escapeXml(u"a<b>&\"c'"), QStringLiteral("a&lt;b&gt;&amp;&quot;c'"));
    // A control character becomes visible text, here \x01, while the noncharacter U+FFFE is
    // dropped. Either one left in place would make the document malformed.
    EXPECT_EQ(charts::escapeXml(QString::fromUtf16(u"x\u0001y\uFFFEz")), QStringLiteral("x\\x01yz"));
    EXPECT_EQ(charts::coordinate(1.005), QStringLiteral("1"));
    EXPECT_EQ(charts::coordinate(12.5), QStringLiteral("12.5"));
    // A tiny negative value is written as 0, without a minus sign.
    EXPECT_EQ(charts::coordinate(-0.001), QStringLiteral("0"));
}

TEST(Charts, RenderInABrowserUnderAStrictContentSecurityPolicy) {
    // The charts inline in a German page that allows nothing from anywhere, as the server's do.
    stats::RaceLaps race;
    race.boxes.push_back(stats::lapBox(QStringLiteral("Jörg <Müller>"), {5.0, 5.1, 5.2, 9.0}));
    const charts::ChartStyle style;
    const QString page =
        QStringLiteral("<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\">"
                       "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'\">"
                       "<title>Diagramme</title></head><body>") +
        charts::lapTimeChart(twoLaneRun(), 8.0, style) + charts::gapChart(twoLaneRun(), style) +
        charts::lapBoxChart(race, style) + QStringLiteral("</body></html>");
    const QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("diagramme.html")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(page.toUtf8());
    // Closed before the browser starts, so that the buffered page is on disk when it is read.
    file.close();
    const std::optional<test::BrowserRun> browser =
        test::dumpDom(QUrl::fromLocalFile(file.fileName()).toString());
    // No result means there is no browser to run; the skip also leaves the test here, before the
    // result is dereferenced.
    if (!browser)
        GTEST_SKIP() << "chromium is not installed";
    ASSERT_EQ(browser->exitCode, 0) << browser->log.toStdString();
    // Parsed as SVG elements, not as text: three of them, with their titles and escaped names.
    EXPECT_EQ(browser->dom.count(u"<svg"_qs), 3);
    EXPECT_TRUE(browser->dom.contains(u"<title>Abstand zum Führenden, Durchgang 1, Lauf 2</title>"_qs));
    // The dumped DOM is written out as markup again, so a name held as text shows its angle
    // brackets escaped.
    EXPECT_TRUE(browser->dom.contains(u"Jörg &lt;Müller&gt;"_qs));
    // Console output ends up in the browser's log, so a script or policy complaint would show here
    // even though the page still loads.
    EXPECT_FALSE(browser->log.contains(u"CONSOLE"_qs)) << browser->log.toStdString();
    EXPECT_FALSE(browser->log.contains(u"Content Security Policy"_qs)) << browser->log.toStdString();
}
