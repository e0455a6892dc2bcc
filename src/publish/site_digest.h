#pragma once

#include "base/value.h"

#include <QString>
#include <QStringView>
#include <cstring>
#include <functional>
#include <vector>

namespace korax::db {
class DataSource;
}

namespace korax::publish {

// A 64-bit digest (FNV-1a) of what a file of the static site is made from. Not for secrets: it
// only has to tell a changed input from an unchanged one.
class Digest {
public:
    Digest& bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 1099511628211ull;
        }
        return *this;
    }
    Digest& number(quint64 v) { return bytes(&v, sizeof v); }
    Digest& real(double d) {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        return number(bits);
    }
    Digest& text(QStringView s) {
        return number(quint64(s.size())).bytes(s.utf16(), std::size_t(s.size()) * 2);
    }
    Digest& value(const base::Value& v);
    quint64 result() const noexcept { return h_; }

private:
    quint64 h_ = 14695981039346656037ull;
};

// The rows of a table digested group by group: each group's digest follows its rows in
// stored order, so that a changed, added, removed or moved row of a group changes it.
// `groupOf` names the group of a row by its key column's value (-1: none; it may be called
// from several threads at once). groups[g] is the digest of group g's rows, 0 for none.
// A table of fixed-number columns only (a season's laps) is read on a few threads.
void digestRows(db::DataSource& source, const QString& table, const QString& keyColumn,
                const std::function<int(const base::Value&)>& groupOf, std::vector<quint64>& groups);

} // namespace korax::publish
