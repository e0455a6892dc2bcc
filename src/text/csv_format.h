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

} // namespace korax::text
