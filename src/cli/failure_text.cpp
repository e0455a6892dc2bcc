/*
 * Picks the German text for an exception by its dynamic type, from the database's own error to a
 * general one for the rest.
 */
#include "cli/failure_text.h"

#include "base/db_error.h"

#include <new>
#include <system_error>

namespace korax::cli {

QString failureText(const std::exception& e) {
    if (const auto* db = dynamic_cast<const base::DbError*>(&e))
        return db->message();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("Zu wenig Arbeitsspeicher: Der Befehl wurde abgebrochen.");
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
        const std::error_code code = system->code();
        // Comparing with std::errc goes by the portable meaning of the code, so a system's own
        // error numbers match too.
        if (code == std::errc::resource_unavailable_try_again || code == std::errc::not_enough_memory ||
            code == std::errc::too_many_files_open)
            return QStringLiteral("Zu wenig Systemressourcen (Threads, Speicher oder offene Dateien): Der "
                                  "Befehl wurde abgebrochen.");
        return QStringLiteral(
                   "Das System hat eine Anfrage abgelehnt (Fehler %1): Der Befehl wurde abgebrochen.")
            .arg(code.value());
    }
    return unknownFailureText();
}

// Separate from failureText because main also needs it in catch (...), where there is no exception
// object.
QString unknownFailureText() {
    return QStringLiteral("Interner Fehler: Der Befehl wurde abgebrochen.");
}

} // namespace korax::cli
