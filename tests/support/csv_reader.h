#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace korax::test {

// RFC 4180 records: fields separated by commas (or the separator given), quoted fields may hold
// separators, doubled quotes and line breaks; records end at LF or CR LF outside quotes.
QVector<QStringList> parseCsv(const QString& text, QChar separator = QLatin1Char(','));

} // namespace korax::test
