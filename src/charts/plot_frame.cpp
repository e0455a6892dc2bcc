/*
 * Turns data values into the SVG parts that the charts share. Axis::over chooses a range and round
 * ticks, PlotFrame maps that range linearly onto a fixed rectangle, and the draw methods append
 * elements to the caller's SvgText. SVG paints in document order, so axes drawn first lie under
 * the series. drawLine expects picture coordinates, so data points go through px and py
 * beforehand.
 */
#include "charts/plot_frame.h"

#include <QPointF>
#include <QRegularExpression>
#include <cmath>

namespace korax::charts {

namespace {

const QString kAxisColour = QStringLiteral("#333333");
const QString kGridColour = QStringLiteral("#DDDDDD");
const QString kCasing = QStringLiteral("#333333");

} // namespace

QString ChartStyle::laneColour(int lane) const {
    static const QRegularExpression rgb(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    // Lanes count from 1 and the list from 0; the range test must come first because the match
    // already reads the entry. With eight colours, lane 9 gets the grey.
    if (lane >= 1 && lane <= laneColours.size() && rgb.match(laneColours[lane - 1]).hasMatch())
        return laneColours[lane - 1];
    return QStringLiteral("#999999");
}

QString dashPattern(int n) {
    static const char* const patterns[] = {"",     "8 4",     "2 3",     "10 3 2 3",
                                           "14 5", "2 2 6 2", "5 5 1 5", "12 2 2 2 2 2"};
    // n must not be negative, since the remainder would then index before the table. Series 8 gets
    // the solid line of series 0 again.
    return QString::fromLatin1(patterns[n % 8]);
}

QString seriesColour(int n) {
    static const char* const colours[] = {"#1F77B4", "#D62728", "#2CA02C", "#9467BD",
                                          "#8C564B", "#E377C2", "#7F7F7F", "#BCBD22"};
    return QString::fromLatin1(colours[n % 8]);
}

Axis Axis::over(double low, double high, int tickCount, double minStep) {
    // The tick loop below needs finite limits to end.
    if (!std::isfinite(low) || !std::isfinite(high))
        low = 0, high = 1;
    // Equal limits would make px and py divide by zero: 10 to 10 becomes 9.5 to 10.5, and 0 to 0
    // becomes -1 to 1.
    if (high <= low) {
        const double pad = low != 0 ? std::fabs(low) * 0.05 : 1;
        low -= pad;
        high += pad;
    }
    Axis a{low, high, {}, 0};
    // A step of 1, 2 or 5 times a power of ten that gives about tickCount ticks.
    const double raw = (high - low) / tickCount;
    // For 0 to 7 with five ticks, raw is 1.4 and magnitude 1, so the first multiple that reaches
    // raw is a step of 2 and the ticks are 0, 2, 4 and 6.
    const double magnitude = std::pow(10, std::floor(std::log10(raw)));
    double step = magnitude;
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    // The minimum overrides the round step: laps 1 to 3 would give 0.5, and a minStep of 1 turns
    // that into ticks at 1, 2 and 3.
    step = std::max(step, minStep);
    // A step of 0.5 needs one decimal, a step of 20 none. The small addend keeps the logarithm of
    // an exact power of ten from falling to the next lower integer.
    a.decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    // Starts at the first multiple of step not below low. The slack of a billionth of a step keeps
    // end ticks that rounding would push just outside, and a sum that lands beside zero is stored
    // as 0.
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step)
        a.ticks.push_back(std::fabs(t) < step * 1e-9 ? 0 : t);
    return a;
}

QString tickLabel(double v, int decimals, QChar separator) {
    QString s = QString::number(v, 'f', decimals);
    if (separator != u'.')
        s.replace(u'.', separator);
    return s;
}

PlotFrame::PlotFrame(Axis x, Axis y, bool yDown) : x_(std::move(x)), y_(std::move(y)), yDown_(yDown) {}

double PlotFrame::px(double x) const {
    // Nothing is clamped here: a value outside the axis lands outside the frame.
    return left_ + (x - x_.low) / (x_.high - x_.low) * (right_ - left_);
}

double PlotFrame::py(double y) const {
    const double f = (y - y_.low) / (y_.high - y_.low);
    // Picture y grows downwards, so ordinary axes count up from the bottom. A quarter of the range
    // lies at 221.5 that way, and at 84.5 with yDown.
    return yDown_ ? top_ + f * (bottom_ - top_) : bottom_ - f * (bottom_ - top_);
}

void PlotFrame::drawAxes(SvgText& svg, const QString& xTitle, const QString& yTitle, QChar separator,
                         const QStringList& xLabels) const {
    svg.open("g", {{"stroke", kGridColour}, {"stroke-width", QStringLiteral("1")}});
    for (const double t : y_.ticks)
        svg.empty("line", {{"x1", coordinate(left_)},
                           {"x2", coordinate(right_)},
                           {"y1", coordinate(py(t))},
                           {"y2", coordinate(py(t))}});
    svg.close("g");
    svg.empty("rect", {{"x", coordinate(left_)},
                       {"y", coordinate(top_)},
                       {"width", coordinate(right_ - left_)},
                       {"height", coordinate(bottom_ - top_)},
                       {"fill", QStringLiteral("none")},
                       {"stroke", kAxisColour}});
    svg.open("g", {{"fill", kAxisColour}});
    for (const double t : y_.ticks)
        svg.text(left_ - 6, py(t) + 4, tickLabel(t, y_.decimals, separator),
                 {{"text-anchor", QStringLiteral("end")}});
    if (xLabels.isEmpty()) {
        for (const double t : x_.ticks)
            svg.text(px(t), bottom_ + 16, tickLabel(t, x_.decimals, separator),
                     {{"text-anchor", QStringLiteral("middle")}});
    } else if (xLabels.size() <= 6) {
        for (qsizetype i = 0; i < xLabels.size() && i < x_.ticks.size(); ++i)
            svg.text(px(x_.ticks[i]), bottom_ + 16, xLabels[i], {{"text-anchor", QStringLiteral("middle")}});
    } else {
        // Many labels, one per tick, turned so that long names fit.
        for (qsizetype i = 0; i < xLabels.size() && i < x_.ticks.size(); ++i) {
            // The label ends at this point and is turned about it, so it hangs down to the left of
            // its tick.
            const double x = px(x_.ticks[i]);
            svg.text(x, bottom_ + 14, xLabels[i],
                     {{"text-anchor", QStringLiteral("end")},
                      {"transform",
                       QStringLiteral("rotate(-30 %1 %2)").arg(coordinate(x), coordinate(bottom_ + 14))}});
        }
    }
    // The title moves further down to clear slanted labels.
    svg.text((left_ + right_) / 2, bottom_ + (xLabels.size() <= 6 ? 34 : 80), xTitle,
             {{"text-anchor", QStringLiteral("middle")}});
    const double cy = (top_ + bottom_) / 2;
    svg.text(16, cy, yTitle,
             {{"text-anchor", QStringLiteral("middle")},
              {"transform", QStringLiteral("rotate(-90 16 %1)").arg(coordinate(cy))}});
    svg.close("g");
}

void PlotFrame::drawLegend(SvgText& svg, const QVector<SeriesLook>& looks, const QStringList& names) const {
    constexpr int kPerRow = 3;
    const double column = (right_ - left_) / kPerRow;
    const double first = bottom_ + 52;
    for (qsizetype i = 0; i < looks.size() && i < names.size(); ++i) {
        // Entry 4 goes to the second column of the second row.
        const double x = left_ + double(i % kPerRow) * column;
        const double y = first + double(i / kPerRow) * 18;
        drawLine(svg, {QPointF(x, y - 4), QPointF(x + 36, y - 4)}, looks[i]);
        svg.text(x + 42, y, names[i], {{"fill", kAxisColour}});
    }
}

void PlotFrame::drawLine(SvgText& svg, const QVector<QPointF>& points, const SeriesLook& look) const {
    if (points.isEmpty())
        return;
    QString path;
    for (const QPointF& p : points)
        path += coordinate(p.x()) + QLatin1Char(',') + coordinate(p.y()) + QLatin1Char(' ');
    path.chop(1);
    // The casing is solid and 4 wide under a line of 2, so it shows by 1 on either side and also
    // through the gaps of a dashed line.
    svg.empty("polyline", {{"points", path},
                           {"fill", QStringLiteral("none")},
                           {"stroke", kCasing},
                           {"stroke-width", QStringLiteral("4")},
                           {"stroke-linejoin", QStringLiteral("round")}});
    svg.empty("polyline",
              {{"points", path},
               {"fill", QStringLiteral("none")},
               {"stroke", look.colour},
               {"stroke-width", QStringLiteral("2")},
               {"stroke-linejoin", QStringLiteral("round")},
               {"stroke-dasharray", look.dashes.isEmpty() ? QStringLiteral("none") : look.dashes}});
}

} // namespace korax::charts
