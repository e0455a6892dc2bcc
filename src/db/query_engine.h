#pragma once

#include "db/query.h"
#include "db/result_set.h"
#include "db/row_index.h"
#include "jet/table_data.h"

#include <memory>

namespace korax::db {

// Runs typed queries on table snapshots, the way the race database's engine answers them:
// - text equality ignores case; a text column compared with a number compares its plain
//   digits (17 as "17"); a number column compared with a text reads the text as a number
//   and matches nothing when it is none; Null matches no comparison;
// - "greater" compares numbers by value and texts in collation order; "is false" is
//   equality with 0;
// - ascending order puts Null first, numbers by value, texts in collation order (case
//   ignored, ä beside a); rows that tie on every order column keep their stored order;
// - the first N rows of an ordering include every row that ties with the Nth; without an
//   ordering they are the first N stored rows;
// - a count counts the non-Null values of its column ("*": the rows) among the matches.
//
// Equality filters are answered from hash indexes kept with the snapshot object, so repeated
// lookups on an unchanged table decode only the rows they return.
class QueryEngine {
public:
    // The engine that every data source shares, so that they share indexes too.
    static QueryEngine& shared();

    // Throws DbError naming the table and column when the query names a column the table
    // does not have.
    std::shared_ptr<const ResultSet> run(const Query& query, std::shared_ptr<const jet::TableData> data);

    RowIndexCache& indexes() noexcept { return indexes_; }

private:
    RowIndexCache indexes_;
};

} // namespace korax::db
