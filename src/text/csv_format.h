#pragma once

#include "base/value.h"

#include <QString>

namespace korax::text {

// The text forms of the `dump` command's CSV (RFC 4180): text always quoted with quotes
// doubled; numbers in the C locale in their shortest form that reads back to the same value
// (a single in its float form); date/time as YYYY-MM-DD HH:MM:SS; yes/no as 1 or 0;
// binary as hex digits; a GUID as {8-4-4-4-12} upper-case hex; decimal as its exact text;
// Null as an empty, unquoted field. A text that a spreadsheet would take for a formula (one
// beginning with "=", "+", "-", "@", a tab or a carriage return) goes out behind an apostrophe,
// so that a driver named "=HYPERLINK(…)" is shown, not run; numbers are numbers by their type
// and keep their sign.
QString csvField(const base::Value& v);
// A text as a CSV field: neutralised as above, quoted, quotes doubled.
QString csvText(const QString& text);
// Quoted, quotes doubled, nothing else changed (for texts that are ours, not the database's).
QString csvQuote(const QString& text);
// A header name: quoted only when it holds a comma, a quote or a line break.
QString csvName(const QString& name);

// The plain (unquoted) text of a value, as the CSV writes it inside the field.
QString shortestNumber(double v);
QString shortestNumber(float v);
QString currencyText(std::int64_t units);
QString dateTimeText(double oleDays);
QString guidText(const QByteArray& sixteen);

// The two forms of the pages' downloads. Plain: RFC 4180, comma separated, numbers in the C
// locale, dates ISO. Spreadsheet: what a German spreadsheet opens without asking: a byte-order
// mark, ";" separated, a decimal comma, dates DD.MM.YYYY. In both, times and other reals are
// rounded (to milliseconds at least), so that no 17-digit binary noise reaches a cell.
enum class CsvForm { Plain, Spreadsheet };
inline constexpr int kCsvDecimals = 3;
QChar csvSeparator(CsvForm form);
// A real rounded to `decimals` (at least kCsvDecimals), without trailing zeros.
QString csvReal(double v, int decimals, CsvForm form);
// A date (and its time of day where it has one): "2014-01-11" or "11.01.2014".
QString csvDate(double oleDays, CsvForm form);
// A value as read, in the form: text neutralised and quoted, reals rounded, dates as above;
// the rest as csvField writes it.
QString csvValue(const base::Value& v, CsvForm form);

} // namespace korax::text
