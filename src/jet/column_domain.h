#pragma once

#include "base/value_compare.h"
#include "jet/table_def.h"

namespace korax::jet {

// The domain a column compares in, fixed by its type.
base::Domain domainOf(ColumnType type);
// A yes/no or fixed-size number column: every row reads a number there or holds Null, so a
// walk over millions of rows can read it without making values (DataSource::numberOfRow).
bool holdsFixedNumbers(const ColumnDef& column);

} // namespace korax::jet
