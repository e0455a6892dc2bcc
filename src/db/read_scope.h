#pragma once

#include "db/data_source.h"
#include "db/database.h"

namespace korax::db {

// The read scope (Database::ReadScope) of the database a data source is bound to, for one
// action of the window or the command line: its queries read each table once. A data source
// whose database cannot be opened gets an empty scope, so that its first query reports why.
Database::ReadScope readScope(DataSource& source);

} // namespace korax::db
