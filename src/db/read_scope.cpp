#include "db/read_scope.h"

#include "db/db_error.h"

namespace korax::db {

Database::ReadScope readScope(DataSource& source) {
    std::shared_ptr<Database> db;
    try {
        db = source.sharedDatabase();
    } catch (const DbError&) {
        // The query that follows fails with the same message, where the caller expects it.
    }
    return Database::ReadScope(std::move(db));
}

} // namespace korax::db
