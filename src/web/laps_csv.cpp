/*
 * Writes laps with their drivers as CSV in two forms: plain with commas and English headings, or
 * for spreadsheets with semicolons, German headings and a UTF-8 byte order mark in front. The loop
 * must write its fields in the order of both heading texts.
 */
#include "text/csv_format.h"
#include "web/pages.h"

#include <cmath>

namespace korax::web {

namespace {

// A key column as a number, whatever type the schema version gives it.
QByteArray keyField(const base::Value& v, text::CsvForm form) {
    if (v.isNull())
        return {};
    // A key that gives no finite number leaves the field empty, as a Null does.
    const double n = race::keyOrder(v);
    return std::isfinite(n) ? text::csvReal(n, text::kCsvDecimals, form).toUtf8() : QByteArray();
}

} // namespace

QByteArray lapsCsv(const QVector<race::DrivenLap>& laps, text::CsvForm form) {
    const bool sheet = form == text::CsvForm::Spreadsheet;
    const char sep = sheet ? ';' : ',';
    QByteArray out = sheet ? QByteArray("\xEF\xBB\xBF\"Durchgang\";\"Lauf\";\"Spur\";\"Fahrer\";\"Runde\";"
                                        "\"Zeit (s)\";\"Chaosrunde\"\r\n")
                           : QByteArray("heat,run,lane,driver,lap,time,chaos\r\n");
    // An estimate of 40 bytes a lap; longer lines just cost a further allocation.
    out.reserve(laps.size() * 40 + out.size());
    for (const race::DrivenLap& d : laps) {
        const race::LapRow& l = d.lap;
        // A time stored as text is written as CSV text rather than as a number; "chaos" is empty
        // for Null, else 1 or 0.
        out += keyField(l.durchgang, form) + sep + keyField(l.laufNr, form) + sep + keyField(l.spurNr, form) +
               sep + text::csvText(d.fahrer).toUtf8() + sep + keyField(l.runde, form) + sep +
               (l.rundenZeit.isText() ? text::csvText(l.rundenZeit.textValue()).toUtf8()
                                      : text::csvValue(l.rundenZeit, form).toUtf8()) +
               sep + (l.chaosrunde.isNull() ? "" : (l.chaosrunde.toDouble() != 0 ? "1" : "0")) + "\r\n";
    }
    return out;
}

} // namespace korax::web
