#pragma once

#include "base/db_error.h"
#include "race/qualification_update.h"

#include <QString>

namespace korax::race {

// The words of the qualification update, as the window and the command line tell the user.

// A field of the qualification editor as messages name it: "Quali Zeit", "Quali Runden",
// "Quali Typ" or "Quali Position".
QString qualiFieldCaption(race::QualiField field);

// The main window's warning while the race program holds the database open, also the refusal
// of an update then.
QString databaseInUseMessage();

// What a failed update tells the user: a typed text that is no value for its field in the
// editor's terms, a database in use with the warning above, any other failure its own message.
QString qualiMessage(const base::DbError& error);

} // namespace korax::race
