#include "text/csv_format.h"
#include "web/pages.h"

#include <cmath>

namespace korax::web {

namespace {

// A key column as a number in the C locale, whatever type the schema version gives it.
QByteArray keyField(const base::Value& v) {
    if (v.isNull())
        return {};
    const double n = race::keyOrder(v);
    return std::isfinite(n) ? text::shortestNumber(n).toLatin1() : QByteArray();
}

} // namespace

QByteArray lapsCsv(const QVector<race::DrivenLap>& laps) {
    QByteArray out = "heat,run,lane,driver,lap,time,chaos\r\n";
    out.reserve(laps.size() * 40 + out.size());
    for (const race::DrivenLap& d : laps) {
        const race::LapRow& l = d.lap;
        out += keyField(l.durchgang) + ',' + keyField(l.laufNr) + ',' + keyField(l.spurNr) + ',' +
               text::csvText(d.fahrer).toUtf8() + ',' + keyField(l.runde) + ',' +
               (l.rundenZeit.isText() ? text::csvText(l.rundenZeit.textValue()).toUtf8()
                                      : text::csvField(l.rundenZeit).toUtf8()) +
               ',' + (l.chaosrunde.isNull() ? "" : (l.chaosrunde.toDouble() != 0 ? "1" : "0")) + "\r\n";
    }
    return out;
}

} // namespace korax::web
