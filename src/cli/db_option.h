#pragma once

#include "cli/command.h"
#include "db/database.h"

#include <memory>

namespace korax::cli {

// The database named by --db, opened read-only. Throws CliFailure with a German message when
// --db is missing or the file cannot be opened as a database.
std::unique_ptr<db::Database> openDatabaseOption(const Context& ctx);

} // namespace korax::cli
