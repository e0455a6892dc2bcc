#pragma once

#include "base/value.h"
#include "export/lap_clock.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

namespace korax::text {
class LineFile;
}

namespace korax::exporter {

// The line of one lap in the lap file: the stint's fields (head: driver, car, track, each with
// its tab; middle: the run stamp between tabs; info: "-" between tabs; tail: tab, race name,
// tab, race type), the lap's number, the date and the clock, its time, the stint's total so far
// and the lane, in Windows-1252 with "?" for what the code page lacks.
//
// A 24-hour race has 150,000 laps, so the everyday line is made as bytes straight away: the
// stint's parts encoded once, the lap's numbers written as digits. A line with any other kind
// of value (a lap number that is text, a time near a rounding half) is made as text and encoded
// as a whole, which gives the same bytes.
class LapLine {
public:
    LapLine(QChar separator, const QString& date);

    void setStint(const QString& head, const QString& middle, const QString& info, const QString& tail);
    void write(text::LineFile& file, const base::Value& runde, const LapClock& clock,
               const base::Value& lapTime, double total, const base::Value& spurNr);

private:
    bool writeBytes(text::LineFile& file, const base::Value& runde, const LapClock& clock,
                    const base::Value& lapTime, double total, const base::Value& spurNr);
    void writeText(text::LineFile& file, const base::Value& runde, const LapClock& clock,
                   const base::Value& lapTime, double total, const base::Value& spurNr);

    QChar separator_;
    bool asciiSeparator_;
    QString date_;
    QString head_, middle_, info_, tail_;
    QByteArray dateBytes_, headBytes_, middleBytes_, infoBytes_, tailBytes_;
    QByteArray bytes_; // room for the longest line the byte way can make
    QString text_;
};

} // namespace korax::exporter
