#pragma once

#include "charts/svg_text.h"
#include "session/parameters.h"

#include <QChar>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace korax::charts {

// What the charts take from the user's settings: the lane colours (Farbe1 to Farbe8, #RRGGBB)
// and the decimal separator of the axis labels (the pages' German comma unless told).
struct ChartStyle {
    QStringList laneColours = colours(session::Parameters{});
    QChar decimalSeparator = QLatin1Char(',');

    static QStringList colours(const session::Parameters& parameters) {
        return QStringList(parameters.farbe.begin(), parameters.farbe.end());
    }

    // The colour of lane n (from 1): its setting when that is #RRGGBB, else a grey.
    QString laneColour(int lane) const;
};

// A series' look: the colour, and a dash pattern so that the series read apart without colour.
struct SeriesLook {
    QString colour;
    QString dashes; // empty: a solid line
};
// The dash pattern of the n-th series (from 0), repeating after eight.
QString dashPattern(int n);
// Colours for series that are no lanes (tracks), dark enough on white.
QString seriesColour(int n);

// A linear axis over [low, high] with round tick values.
struct Axis {
    double low = 0, high = 1;
    QVector<double> ticks;
    int decimals = 0; // of the tick labels

    // An axis from low to high (high > low made so when they are equal), ticks at least
    // minStep apart (1 for lap numbers).
    static Axis over(double low, double high, int tickCount = 5, double minStep = 0);
};

// The plot area of a chart: the frame, the axes with their labels, the legend below. Maps data
// to the picture's coordinates.
class PlotFrame {
public:
    static constexpr double kWidth = 720, kHeight = 400;

    // yDown: values grow downwards (a gap chart, leader on top).
    PlotFrame(Axis x, Axis y, bool yDown = false);

    double px(double x) const;
    double py(double y) const;
    double left() const { return left_; }
    double right() const { return right_; }
    double top() const { return top_; }
    double bottom() const { return bottom_; }

    // Grid, ticks, tick labels and the axis titles.
    void drawAxes(SvgText& svg, const QString& xTitle, const QString& yTitle, QChar separator,
                  const QStringList& xLabels = {}) const;
    // One entry per series, a sample of its line and its name, in rows below the plot.
    void drawLegend(SvgText& svg, const QVector<SeriesLook>& looks, const QStringList& names) const;

    // A polyline of the points, drawn over a dark casing so that light lane colours (white,
    // yellow) stay visible on white.
    void drawLine(SvgText& svg, const QVector<QPointF>& points, const SeriesLook& look) const;

private:
    Axis x_, y_;
    bool yDown_;
    double left_ = 64, right_ = kWidth - 16, top_ = 16, bottom_ = kHeight - 110;
};

// A number as a tick label shows it.
QString tickLabel(double v, int decimals, QChar separator);

} // namespace korax::charts
