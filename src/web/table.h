#pragma once

#include "base/value.h"
#include "text/csv_format.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

namespace korax::web {

// A table of a page, made once and given both as HTML and as its CSV download, so that the two
// always show the same rows.
struct Cell {
    QString html;  // escaped, perhaps a link
    QString csv;   // the field as the CSV writes it (quoted where it is text)
    QString sheet; // the same field in the spreadsheet form
    bool number = false;
    // A lap time: tableHtml writes it in the form of its column (text/page_format).
    std::optional<double> lapSeconds;

    static Cell text(const QString& text, const QString& href = {});
    // A count, its thousands grouped on the page ("158.924").
    static Cell integer(qint64 n);
    static Cell integer(const std::optional<int>& n);
    // A number with this many decimals (a German comma on the page; in the CSV rounded to
    // milliseconds at least).
    static Cell real(const std::optional<double>& v, int decimals);
    // A percentage: one decimal on the page, `csvDecimals` in the CSV.
    static Cell percent(const std::optional<double>& v, int csvDecimals);
    // A lap time ("59,306", "1:00,583" in its column's form) and a total ("3:59:23,299"); in the
    // CSV seconds rounded to milliseconds.
    static Cell lapTime(const std::optional<double>& v);
    static Cell total(const std::optional<double>& v);
    // A date: DD.MM.YYYY on the page and in the spreadsheet form, ISO in the plain CSV.
    static Cell date(const QString& shown, const QString& iso);
    // A date as the race program writes it (a text "DD.MM.YYYY" or a date/time): the same, with
    // ISO in the plain CSV; any other value as value() gives it.
    static Cell dateValue(const base::Value& v);
    // A time of day as the race program writes it: "HH:MM" on the page, as read in the CSV.
    static Cell timeOfDay(const base::Value& v);
    // A value as read: in the pages' form (text::pageValue), a text as it is.
    static Cell value(const base::Value& v);
    // A value as read: a number as the page shows laps, lap times or totals, a text as it is.
    static Cell laps(const base::Value& v);
    static Cell lapTime(const base::Value& v);
    static Cell total(const base::Value& v);
    // A result that does not count: in brackets, on the page and in the CSV.
    static Cell dropped(Cell cell);
};

struct Column {
    QString title;   // on the page, German
    QString csvName; // in the CSV's header, English snake case as in the API
    QString hint;    // what the figure means, in one line for a spectator; none for the obvious
    // The hint under the table too; not for a column of each race, which the page explains once.
    bool inLegend = true;
};

struct Table {
    QVector<Column> columns;
    QVector<QVector<Cell>> rows;
    QString empty; // what the page says where there are no rows
};

// <div class="scroll"><table>…</table></div> (or the empty text) and links to the CSV in both
// forms (the spreadsheet form's address from Links::spreadsheet).
QString tableHtml(const Table& table, const QString& csvHref = {}, const QString& sheetHref = {});
// Lines ended by CR LF. Plain: UTF-8, comma separated, RFC 4180, the English header names.
// Spreadsheet: a byte-order mark, ";" separated, the German column titles.
QByteArray tableCsv(const Table& table, text::CsvForm form = text::CsvForm::Plain);

} // namespace korax::web
