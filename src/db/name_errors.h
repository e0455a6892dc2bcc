#pragma once

#include "base/db_error.h"

#include <QStringView>

namespace korax::db {

// The messages for names that a query or lookup asks for and the database does not have.
base::DbError tableNotFound(QStringView table);
base::DbError columnNotFound(QStringView table, QStringView column);

} // namespace korax::db
