// What the command line says of a failure that no command made a message of: German, never the
// library's English text.
#include "base/db_error.h"
#include "cli/failure_text.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <system_error>

using korax::cli::failureText;

// Each failure is paired with the opening words its German text must have. Only the start is
// compared, so the rest of a text may change freely.
TEST(FailureText, EveryFailureIsToldInGerman) {
    const struct {
        // An exception_ptr keeps the dynamic type of what it holds, so one table can carry
        // unrelated exception classes.
        std::exception_ptr failure;
        QString starts;
    } cases[] = {
        {std::make_exception_ptr(korax::base::DbError(QStringLiteral("Die Tabelle „rennen“ fehlt."))),
         QStringLiteral("Die Tabelle „rennen“ fehlt.")},
        {std::make_exception_ptr(std::bad_alloc()), QStringLiteral("Zu wenig Arbeitsspeicher")},
        {std::make_exception_ptr(std::bad_array_new_length()), QStringLiteral("Zu wenig Arbeitsspeicher")},
        // What std::thread throws where the system gives no more threads.
        {std::make_exception_ptr(
             std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))),
         QStringLiteral("Zu wenig Systemressourcen")},
        {std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::permission_denied))),
         QStringLiteral("Das System hat eine Anfrage abgelehnt (Fehler 13)")},
        {std::make_exception_ptr(std::out_of_range("vector::_M_range_check")),
         QStringLiteral("Interner Fehler")},
    };
    for (const auto& c : cases) {
        try {
            // Thrown again so that failureText gets the failure as a caught std::exception
            // reference with its real type intact, which is what tells bad_alloc from
            // system_error.
            std::rethrow_exception(c.failure);
        } catch (const std::exception& e) {
            const QString text = failureText(e);
            EXPECT_TRUE(text.startsWith(c.starts)) << text.toStdString();
            // The library's own what() must not show through, for example
            // "vector::_M_range_check". DbError is exempt because its message is already the text
            // expected.
            EXPECT_FALSE(text.contains(QLatin1String(e.what())) &&
                         !dynamic_cast<const korax::base::DbError*>(&e))
                << text.toStdString();
        }
    }
}
