#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

// Lets GoogleTest show Qt texts as text instead of as rows of bytes when an expectation fails.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << "bytes " << b.toHex(' ').toStdString();
}
