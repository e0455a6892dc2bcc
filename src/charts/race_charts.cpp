/*
 * Draws four charts as SVG text: lap times and gaps of a run, clean-lap boxes of a race, and a
 * driver's best laps over several races. Each first finds the range of its values, builds both
 * axes and hands them to a PlotFrame, then writes the axes, the marks on top and, except for the
 * boxes, a legend. The frame keeps its own axes, so the ranges must be final before it is built.
 * Looks and names are gathered in step, because the legend pairs them by index.
 */
#include "charts/race_charts.h"

#include <QDate>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <map>

namespace korax::charts {

namespace {

const QString kInk = QStringLiteral("#333333");
constexpr int kMarkedLaps = 60;

// The lane number picks the colour and the position in the run picks the dashes, so two lanes of
// the same colour still differ.
SeriesLook laneLook(const ChartStyle& style, int lane, int index) {
    return {style.laneColour(lane), dashPattern(index)};
}

QString laneName(const stats::RunLane& lane) {
    return lane.driver.isEmpty() ? QStringLiteral("Spur %1").arg(lane.lane)
                                 : QStringLiteral("Spur %1: %2").arg(lane.lane).arg(lane.driver);
}

// Counts laps rather than reading their numbers, because gapChart places its points by position.
int longestLane(const stats::Run& run) {
    int laps = 0;
    for (const stats::RunLane& l : run.lanes)
        laps = std::max(laps, int(l.laps.size()));
    return laps;
}

// The lap numbers as the x axis: from 1 to the last lap.
Axis lapAxis(const stats::Run& run) {
    int last = 1;
    for (const stats::RunLane& l : run.lanes)
        for (const stats::RunLap& lap : l.laps)
            last = std::max(last, lap.lap);
    // The end is at least 2, so a run with one lap or none gets the axis 1 to 2 instead of a
    // padded 0.95 to 1.05.
    return Axis::over(1, std::max(2, last), 5, 1);
}

QString runTitle(const char* what, const stats::Run& run) {
    return QStringLiteral("%1, Durchgang %2, Lauf %3")
        .arg(QString::fromUtf8(what))
        .arg(run.heat)
        .arg(run.run);
}

// The race's date as a day number for a time axis; the race's order where the date is none.
double dayOf(const stats::Race& r) {
    // Text that is no number becomes 0, which makes the date invalid and leads to the fallback.
    // Day numbers are in the millions (1 January 2000 is 2451545), which lets bestLapChart tell
    // them from small order values.
    const QDate d(r.year.toInt(), r.month.toInt(), r.day.toInt());
    return d.isValid() ? double(d.toJulianDay()) : double(r.order);
}

} // namespace

QString lapTimeChart(const stats::Run& run, double anomalie, const ChartStyle& style) {
    double best = INFINITY;
    for (const stats::RunLane& l : run.lanes)
        for (const stats::RunLap& lap : l.laps)
            if (lap.clean)
                best = std::min(best, lap.time);
    // A best clean lap of 8.0 s starts the axis at 7.6. Without a clean lap, best is still
    // infinite and the axis starts at 0.
    const double low = std::isfinite(best) ? 0.95 * best : 0;
    // High must stay above low, both for the mapping and for std::clamp below; a limit at or under
    // low gives a range of one second.
    const double high = anomalie > low ? anomalie : low + 1;
    Axis y = Axis::over(low, high);
    y.low = low;
    y.high = high;
    const PlotFrame frame(lapAxis(run), y);
    SvgText svg(PlotFrame::kWidth, PlotFrame::kHeight, runTitle("Rundenzeiten", run));
    frame.drawAxes(svg, QStringLiteral("Runde"), QStringLiteral("Rundenzeit (s)"), style.decimalSeparator);
    QVector<SeriesLook> looks;
    QStringList names;
    // Laps outside the range are drawn on the frame's edge: with an axis from 7.6 to 15, a lap of
    // 40 s appears at 15.
    const auto clamp = [&](double t) { return std::clamp(t, low, high); };
    for (int i = 0; i < run.lanes.size(); ++i) {
        const stats::RunLane& lane = run.lanes[i];
        const SeriesLook look = laneLook(style, lane.lane, i);
        QVector<QPointF> points;
        for (const stats::RunLap& lap : lane.laps)
            points.push_back(QPointF(frame.px(lap.lap), frame.py(clamp(lap.time))));
        frame.drawLine(svg, points, look);
        svg.open("g", {{"stroke", kInk}, {"stroke-width", QStringLiteral("1")}});
        // A long stint's laps are its line; every lap gets a mark only where they stay apart.
        const bool everyLap = lane.laps.size() <= kMarkedLaps;
        // points[k] belongs to laps[k], so skipping a mark must not shift the index. A stint of 60
        // laps marks them all, one of 61 only its chaos laps.
        for (int k = 0; k < lane.laps.size(); ++k) {
            const stats::RunLap& lap = lane.laps[k];
            if (!everyLap && !lap.chaos)
                continue;
            // A chaos lap is a hollow ring, whatever the lane's colour (white and yellow too).
            svg.empty("circle", {{"cx", coordinate(points[k].x())},
                                 {"cy", coordinate(points[k].y())},
                                 {"r", lap.chaos ? QStringLiteral("4.5") : QStringLiteral("3.5")},
                                 {"fill", lap.chaos ? QStringLiteral("none") : look.colour},
                                 {"stroke-width", lap.chaos ? QStringLiteral("1.5") : QStringLiteral("1")}});
        }
        svg.close("g");
        looks.push_back(look);
        names.push_back(laneName(lane));
    }
    frame.drawLegend(svg, looks, names);
    return svg.finish();
}

QString gapChart(const stats::Run& run, const ChartStyle& style) {
    // The loops below read gaps[i] as the list of run.lanes[i], with entry k as the gap after lap
    // k + 1.
    const QVector<QVector<double>> gaps = stats::runGaps(run);
    double widest = 0;
    for (const auto& lane : gaps)
        for (const double g : lane)
            widest = std::max(widest, g);
    const Axis x = Axis::over(1, std::max(2, longestLane(run)), 5, 1);
    // When no lane is ever behind, widest stays 0 and the axis runs from 0 to 1.
    Axis y = Axis::over(0, widest > 0 ? widest : 1);
    y.low = 0;
    // The last argument turns the axis over, so a gap of 0 lies on the top edge.
    const PlotFrame frame(x, y, true);
    SvgText svg(PlotFrame::kWidth, PlotFrame::kHeight, runTitle("Abstand zum Führenden", run));
    frame.drawAxes(svg, QStringLiteral("Runde"), QStringLiteral("Abstand (s)"), style.decimalSeparator);
    QVector<SeriesLook> looks;
    QStringList names;
    for (int i = 0; i < run.lanes.size(); ++i) {
        const SeriesLook look = laneLook(style, run.lanes[i].lane, i);
        QVector<QPointF> points;
        for (int k = 0; k < gaps[i].size(); ++k)
            points.push_back(QPointF(frame.px(k + 1), frame.py(std::min(gaps[i][k], y.high))));
        frame.drawLine(svg, points, look);
        looks.push_back(look);
        names.push_back(laneName(run.lanes[i]));
    }
    frame.drawLegend(svg, looks, names);
    return svg.finish();
}

QString lapBoxChart(const stats::RaceLaps& race, const ChartStyle& style) {
    double low = INFINITY, high = -INFINITY;
    for (const stats::LapBox& b : race.boxes) {
        low = std::min(low, b.min);
        high = std::max(high, b.max);
    }
    // Without boxes both limits are still infinite; these values give an empty chart a finite
    // range.
    if (race.boxes.isEmpty())
        low = 0, high = 1;
    // A margin of 5 percent keeps the extremes off the frame: 8 to 10 becomes 7.9 to 10.1. When
    // all times are equal the margin is 0 and Axis::over widens the range.
    const Axis y = Axis::over(low - (high - low) * 0.05, high + (high - low) * 0.05);
    // Boxes stand at 1, 2 and so on, with 0 and the number after the last left free at the sides.
    // The ticks are set by hand because each carries a driver's name.
    Axis x{0, double(race.boxes.size()) + 1, {}, 0};
    QStringList labels;
    for (int i = 0; i < race.boxes.size(); ++i) {
        x.ticks.push_back(i + 1);
        labels.push_back(race.boxes[i].driver);
    }
    const PlotFrame frame(x, y);
    SvgText svg(PlotFrame::kWidth, PlotFrame::kHeight, QStringLiteral("Saubere Runden je Fahrer"));
    frame.drawAxes(svg, QString(), QStringLiteral("Rundenzeit (s)"), style.decimalSeparator, labels);
    // Half a box is at most a third of the spacing, so neighbours never touch: 19 boxes are 32
    // apart and get about 10.7, while three boxes reach the cap of 24.
    const double half = std::min(24.0, (frame.right() - frame.left()) / (double(race.boxes.size()) + 1) / 3);
    svg.open("g", {{"stroke", kInk}, {"stroke-width", QStringLiteral("1.5")}});
    for (int i = 0; i < race.boxes.size(); ++i) {
        const stats::LapBox& b = race.boxes[i];
        const double cx = frame.px(i + 1);
        const auto line = [&](double x1, double y1, double x2, double y2) {
            svg.empty("line", {{"x1", coordinate(x1)},
                               {"y1", coordinate(y1)},
                               {"x2", coordinate(x2)},
                               {"y2", coordinate(y2)}});
        };
        // The whiskers stop at the box edges, since a line running through would show under the
        // translucent fill.
        line(cx, frame.py(b.lowWhisker), cx, frame.py(b.q1));
        line(cx, frame.py(b.q3), cx, frame.py(b.highWhisker));
        line(cx - half / 2, frame.py(b.lowWhisker), cx + half / 2, frame.py(b.lowWhisker));
        line(cx - half / 2, frame.py(b.highWhisker), cx + half / 2, frame.py(b.highWhisker));
        // q3 is the larger time and so has the smaller y, which makes it the top edge. The minimum
        // height of 1 keeps a box visible when q1 equals q3.
        svg.empty("rect", {{"x", coordinate(cx - half)},
                           {"y", coordinate(frame.py(b.q3))},
                           {"width", coordinate(2 * half)},
                           {"height", coordinate(std::max(1.0, frame.py(b.q1) - frame.py(b.q3)))},
                           {"fill", seriesColour(0)},
                           {"fill-opacity", QStringLiteral("0.35")}});
        // Drawn after the box so that the median lies on top of its fill.
        line(cx - half, frame.py(b.median), cx + half, frame.py(b.median));
        for (const double o : b.outliers)
            svg.empty("circle", {{"cx", coordinate(cx)},
                                 {"cy", coordinate(frame.py(o))},
                                 {"r", QStringLiteral("2.5")},
                                 {"fill", QStringLiteral("none")}});
    }
    svg.close("g");
    return svg.finish();
}

QString bestLapChart(const stats::Archive& archive, const stats::DriverPage& page, const ChartStyle& style) {
    // One series per track, the races in date order.
    std::map<int, QVector<QPointF>> byTrack; // track -> (day, best lap)
    double first = INFINITY, last = -INFINITY, low = INFINITY, high = -INFINITY;
    for (const stats::DriverRace& r : page.races) {
        // A race without a best lap adds no point and does not widen the ranges.
        if (!r.bestLap)
            continue;
        const stats::Race& race = archive.races()[r.race];
        const double day = dayOf(race);
        byTrack[race.track].push_back(QPointF(day, r.bestLap->time));
        first = std::min(first, day), last = std::max(last, day);
        low = std::min(low, r.bestLap->time), high = std::max(high, r.bestLap->time);
    }
    // No points at all leave the limits infinite, so an empty chart gets 0 to 1 on both axes.
    if (byTrack.empty())
        first = 0, last = 1, low = 0, high = 1;
    // Races on a single day would give a range of zero width; a day on either side puts them in
    // the middle.
    if (last <= first)
        first -= 1, last += 1;
    // The extra 0.01 keeps the range open when all times are equal: 8.50 alone gives 8.49 to 8.51.
    const Axis y = Axis::over(low - (high - low) * 0.05 - 0.01, high + (high - low) * 0.05 + 0.01);
    // Date labels at five evenly spaced days, away from the edges where they would not fit.
    Axis x{first, last, {}, 0};
    QStringList labels;
    for (int i = 0; i <= 4; ++i) {
        // The labels stand at 10, 30, 50, 70 and 90 percent of the range, whether or not a race
        // took place on those days.
        const double day = first + (last - first) * (0.1 + 0.2 * i);
        x.ticks.push_back(day);
        const QDate d = QDate::fromJulianDay(qint64(std::llround(day)));
        // Values up to 1000 are order numbers, not days, and get a blank label. The entry is still
        // added, because drawAxes would print the raw tick numbers if the list were empty.
        labels.push_back(d.isValid() && day > 1000 ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    }
    const PlotFrame frame(x, y);
    SvgText svg(PlotFrame::kWidth, PlotFrame::kHeight,
                QStringLiteral("Beste Runde je Rennen: %1").arg(page.name));
    frame.drawAxes(svg, QStringLiteral("Datum"), QStringLiteral("Beste Runde (s)"), style.decimalSeparator,
                   labels);
    QVector<SeriesLook> looks;
    QStringList names;
    int n = 0;
    for (const auto& [track, points] : byTrack) {
        // The look follows the position in the map, not the track number, so neighbouring series
        // differ however the tracks are numbered.
        const SeriesLook look{seriesColour(n), dashPattern(n)};
        QVector<QPointF> at;
        for (const QPointF& p : points)
            at.push_back(QPointF(frame.px(p.x()), frame.py(p.y())));
        frame.drawLine(svg, at, look);
        svg.open("g", {{"fill", look.colour}});
        for (const QPointF& p : at)
            svg.empty("circle",
                      {{"cx", coordinate(p.x())}, {"cy", coordinate(p.y())}, {"r", QStringLiteral("3")}});
        svg.close("g");
        looks.push_back(look);
        // A negative track has no entry in tracks(), so it must not be used as an index.
        names.push_back(track >= 0 ? archive.tracks()[track].name : QStringLiteral("ohne Bahn"));
        ++n;
    }
    frame.drawLegend(svg, looks, names);
    return svg.finish();
}

} // namespace korax::charts
