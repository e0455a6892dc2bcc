#pragma once

#include "session/parameters.h"
#include "stats/season_rules.h"

#include <QString>
#include <QTextStream>

namespace korax::server {

struct ServeOptions {
    QString databasePath;
    QString listen = QStringLiteral("127.0.0.1:8080");
    session::Parameters parameters;
    stats::SeasonRules season; // how /wertung scores a season
};

// Serves the database read-only until SIGINT or SIGTERM, then stops cleanly: no new
// connections, the requests under way finish, all within two seconds; where an answer's making
// still runs then, the process ends at once (exit code 0) rather than wait for it. Prints the addresses of
// the pages. Throws db::DbError with a German message when the address is bad or cannot be opened.
void serve(const ServeOptions& options, QTextStream& out);

} // namespace korax::server
