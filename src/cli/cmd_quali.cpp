/*
 * Changes the qualifying data of one result row, named by its row id, in the database file. The
 * options are checked first, then the file is looked up, and only then does updateQualification
 * run, so a usage error leaves the database untouched. The texts go on as typed, together with the
 * system's decimal separator.
 */
#include "base/db_error.h"
#include "base/message_text.h"
#include "base/typed_text.h"
#include "cli/cli_common.h"
#include "db/file_lookup.h"
#include "race/quali_messages.h"
#include "race/qualification_update.h"
#include "text/number_format.h"

#include <QDir>
#include <QFileInfo>

namespace korax::cli {
namespace {

int quali(Context& ctx) {
    QCommandLineParser parser;
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("ID der Ergebniszeile"),
                                QStringLiteral("ROWID"));
    const QCommandLineOption pos(QStringLiteral("pos"), QStringLiteral("Quali Position"),
                                 QStringLiteral("TEXT"));
    const QCommandLineOption zeit(QStringLiteral("zeit"), QStringLiteral("Quali Zeit"),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption runden(QStringLiteral("runden"), QStringLiteral("Quali Runden"),
                                    QStringLiteral("TEXT"));
    parser.addOptions({id, pos, zeit, runden});
    parseOptions(parser, ctx);
    // The parser itself treats options as optional. All four are needed here, and the message
    // names the first one missing in this order: with only --id and --zeit given, that is --pos.
    for (const QCommandLineOption* o : {&id, &pos, &zeit, &runden})
        if (!parser.isSet(*o))
            throw CliFailure{QStringLiteral("Die Option --%1 fehlt.").arg(o->names().front()), Usage};
    const auto rowId = base::readWholeText(parser.value(id));
    if (!rowId)
        throw CliFailure{QStringLiteral("Ungültige Zeilen-ID: ") + base::forMessage(parser.value(id)), Usage};

    // Throws its own CliFailure when there is no such file, before the update is tried.
    const QString path = existingDatabase(ctx);
    // The type as the dialog's hidden field holds it.
    const race::QualiTexts texts{parser.value(zeit), parser.value(runden), QStringLiteral("0"),
                                 parser.value(pos)};
    try {
        const int rows = race::updateQualification(path, *rowId, texts, text::systemDecimalSeparator());
        // The count is only printed; the exit code is Ok whatever it is.
        ctx.out << "Geänderte Zeilen: " << rows << '\n';
    } catch (const base::DbError& e) {
        // Unlike the other commands, the text comes from qualiMessage and not from the error
        // directly.
        throw CliFailure{race::qualiMessage(e)};
    }
    return Ok;
}

const Registration reg("quali",
                       "quali --id ROWID --pos TEXT --zeit TEXT --runden TEXT   die Quali Daten einer "
                       "Ergebniszeile in der Datenbank ändern",
                       "korax2web-cli --db trakondatv1.mdb quali --id 42 --pos 1 --zeit 5,123 --runden 12",
                       quali);

} // namespace
} // namespace korax::cli
