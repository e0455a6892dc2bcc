#pragma once

#include "base/value.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace korax::db {

// A select on one table, with its values bound typed. There is no query text: the engine
// never parses anything, so no value can change what a query does.
struct Filter {
    enum class Op { Equal, Greater, IsFalse };
    QString column;
    Op op = Op::Equal;
    base::Value value; // text or number; unused for IsFalse
};

struct Query {
    enum class Select { All, Column, Count };

    QString table;
    Select select = Select::All;
    QString column;          // the one column of Select::Column / Select::Count
    QVector<Filter> filters; // joined by "and"
    QStringList orderBy;     // one to four columns, ascending
    int top = 0;             // 0: every row; else the first N rows, with those tying with the Nth

    static Query from(QString table) {
        Query q;
        q.table = std::move(table);
        return q;
    }
    Query& where(QString col, base::Value v) {
        filters.push_back({std::move(col), Filter::Op::Equal, std::move(v)});
        return *this;
    }
    Query& whereGreater(QString col, base::Value v) {
        filters.push_back({std::move(col), Filter::Op::Greater, std::move(v)});
        return *this;
    }
    Query& whereFalse(QString col) {
        filters.push_back({std::move(col), Filter::Op::IsFalse, {}});
        return *this;
    }
    Query& orderedBy(QStringList cols) {
        orderBy = std::move(cols);
        return *this;
    }
    Query& first(int n) {
        top = n;
        return *this;
    }
    Query& selectColumn(QString col) {
        select = Select::Column;
        column = std::move(col);
        return *this;
    }
    Query& countOf(QString col) {
        select = Select::Count;
        column = std::move(col);
        return *this;
    }
};

} // namespace korax::db
