#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace korax::test {

// RFC 4180 records: fields separated by commas, quoted fields may hold commas, doubled
// quotes and line breaks; records end at LF or CR LF outside quotes.
QVector<QStringList> parseCsv(const QString& text);

} // namespace korax::test
