#pragma once

#include <QString>
#include <ostream>

// Readable failure output for the export tests' text comparisons.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
