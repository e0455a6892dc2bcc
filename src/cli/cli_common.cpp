/*
 * The shared steps of the command line's commands: reading options, loading settings, finding the
 * database and opening it with a race selected. A command's arguments go through parseOptions, its
 * settings through loadParameters, and openSession then fills the Session that commandInputs hands
 * on. The Session's parameters must be set before openSession, because the race detail is computed
 * from them. Failures leave as CliFailure with a German text, marked Usage where the typed input
 * is at fault; a help request leaves the same way, with no text and Ok.
 */
#include "cli/cli_common.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "db/file_lookup.h"
#include "jet/jet_file.h"
#include "race/schema.h"
#include "session/settings_store.h"
#include "text/number_format.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace korax::cli {

std::optional<qint32> Session::raceId() const {
    if (const auto* e = lbRennen.selected())
        return e->id;
    return std::nullopt;
}

// The kind check comes first because isFile is also false for a directory, which would otherwise
// be reported as not found.
QString existingDatabase(const Context& ctx) {
    const QString path = ctx.dbPath.isEmpty() ? defaultDatabasePath() : db::findFileIgnoringCase(ctx.dbPath);
    if (const QString kind = jet::nonFileKind(path); !kind.isEmpty())
        throw CliFailure{QStringLiteral("Datenbank „%1“ ist keine Datei, sondern %2.")
                             .arg(base::forMessage(QDir::toNativeSeparators(path)), kind)};
    if (!QFileInfo(path).isFile())
        throw CliFailure{QStringLiteral("Datenbank „%1“ nicht gefunden.")
                             .arg(base::forMessage(QDir::toNativeSeparators(path)))};
    return path;
}

// Looks in the current working directory, not beside the program, so the result depends on where
// the command is started.
QString defaultDatabasePath() {
    return db::findFileIgnoringCase(QDir::current().filePath(QStringLiteral("trakondatv1.mdb")));
}

QCommandLineOption raceOption() {
    return {QStringLiteral("race"), QStringLiteral("Renn-ID"), QStringLiteral("ID")};
}

QCommandLineOption outOption() {
    return {QStringLiteral("out"), QStringLiteral("Ausgabeordner"), QStringLiteral("ORDNER")};
}

QCommandLineOption setOption() {
    return {QStringLiteral("set"), QStringLiteral("Einstellung für diesen Lauf"),
            QStringLiteral("KEY=VALUE")};
}

SeasonOptions::SeasonOptions()
    : points(QStringLiteral("points"), QStringLiteral("Punkte je Platz der Wertung"),
             QStringLiteral("P1,P2,...")),
      drop(QStringLiteral("drop"), QStringLiteral("schlechteste Ergebnisse, die nicht zählen"),
           QStringLiteral("N")),
      types(QStringLiteral("types"), QStringLiteral("Renntypen der Wertung"), QStringLiteral("TYP,...")) {}

void SeasonOptions::addTo(QCommandLineParser& parser) const {
    parser.addOption(points);
    parser.addOption(drop);
    parser.addOption(types);
}

// An option that is not given leaves the default of SeasonRules in place. The parse functions
// report bad text as DbError, which becomes a Usage failure here because the typed value is wrong,
// not the database.
stats::SeasonRules SeasonOptions::rules(const QCommandLineParser& parser) const {
    stats::SeasonRules r;
    try {
        if (parser.isSet(points))
            r.points = stats::SeasonRules::parsePoints(parser.value(points));
        if (parser.isSet(drop))
            r.drop = stats::SeasonRules::parseDrop(parser.value(drop));
        if (parser.isSet(types))
            r.countedTypes = stats::SeasonRules::parseTypes(parser.value(types));
    } catch (const base::DbError& e) {
        throw CliFailure{e.message(), Usage};
    }
    return r;
}

namespace {

// The parser's own error in German: it knows no translation without a translator loaded, and
// the command line loads none. Its texts are matched as the library words them.
QString germanError(const QCommandLineParser& parser, const QStringList& args) {
    // The parser gives unknown names without their dashes, so the arguments are searched for the
    // spelling the user typed. For "-foo=3" the part before "=" is "-foo", stripped it equals
    // "foo", and the message shows "-foo"; without a match it shows "--foo".
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
        QString typed = QStringLiteral("--") + unknown.front();
        for (const QString& a : args) {
            QString n = a.section(u'=', 0, 0);
            while (n.startsWith(u'-'))
                n.remove(0, 1);
            if (a.startsWith(u'-') && n == unknown.front())
                typed = a.section(u'=', 0, 0);
        }
        return QStringLiteral("Unbekannte Option: ") + base::forMessage(typed);
    }
    // The option's name stands between the first and the last quote: "Missing value after
    // '--race'." yields --race. A text without two quotes yields an empty name, and a wording not
    // matched below ends in the general message.
    const QString text = parser.errorText();
    const qsizetype open = text.indexOf(u'\''), close = text.lastIndexOf(u'\'');
    const QString name = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
    if (text.startsWith(QLatin1String("Missing value after")))
        return QStringLiteral("Nach „%1“ fehlt ein Wert.").arg(base::forMessage(name));
    if (text.startsWith(QLatin1String("Unexpected value after")))
        return QStringLiteral("„%1“ nimmt keinen Wert.").arg(base::forMessage(name));
    return QStringLiteral("Ungültige Optionen.");
}

// The command's help: its line of the overview, its options as the parser lists them (under
// German headings) and an example.
QString helpOf(const QCommandLineParser& parser, const Context& ctx) {
    const QString synopsis = ctx.synopsis.trimmed();
    // Three blanks part the call from its description: "list   Rennen" gives "list" on the first
    // line and "Rennen" on the next. Without such a gap, left(-1) returns the whole synopsis and
    // no second line is written.
    const qsizetype gap = synopsis.indexOf(QLatin1String("   "));
    QString h = QStringLiteral("Aufruf: korax2web-cli [--db DATEI] ") + synopsis.left(gap).trimmed() + u'\n';
    if (gap >= 0)
        h += synopsis.mid(gap).trimmed() + u'\n';
    const QString listed = parser.helpText();
    // Drops the parser's text through its first blank line, which removes its own usage line; the
    // call is already written above.
    QString options = listed.mid(listed.indexOf(QLatin1String("\n\n")) + 2);
    options.replace(QLatin1String("Options:\n"), QLatin1String("Optionen:\n"));
    options.replace(QLatin1String("Arguments:\n"), QLatin1String("Argumente:\n"));
    h += u'\n' + options;
    if (!h.endsWith(u'\n'))
        h += u'\n';
    h += QStringLiteral("\nBeispiel:\n  ") + ctx.example + u'\n';
    return h;
}

} // namespace

// Returns the positional arguments, of which positionals is the upper limit; too few are no error
// here, so a command that needs one must check. The caller adds its own options to the parser
// beforehand.
QStringList parseOptions(QCommandLineParser& parser, const Context& ctx, qsizetype positionals) {
    // With this mode "-race 5" means the same as "--race 5"; by default the parser would read it
    // as the short options r, a, c and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("diese Hilfe"));
    parser.addOption(help);
    QStringList args = ctx.arguments;
    // parse() takes the first entry for the program's name and skips it, so without this the first
    // real argument would be lost.
    args.prepend(QStringLiteral("korax2web-cli"));
    const bool parsed = parser.parse(args);
    // Help is given only when everything parsed: "--help" beside an unknown option reports the
    // unknown option.
    if (parsed && parser.isSet(help)) {
        ctx.out << helpOf(parser, ctx);
        throw CliFailure{QString(), Ok};
    }
    const QString more = QStringLiteral("\nHilfe: korax2web-cli %1 --help").arg(ctx.command);
    if (!parsed)
        throw CliFailure{germanError(parser, ctx.arguments) + more, Usage};
    const QStringList positional = parser.positionalArguments();
    // The index positionals is that of the first surplus argument: with a limit of 1 and "5 6",
    // the message names 6.
    if (positional.size() > positionals)
        throw CliFailure{QStringLiteral("Unerwartetes Argument: ") +
                             base::forMessage(positional[positionals]) + more,
                         Usage};
    return positional;
}

// The overrides go on after the stored settings are restored, so they win for the same key.
session::Parameters loadParameters(const QStringList& sets) {
    const session::SettingsStore store;
    session::Parameters p = session::Parameters::restore(store, QCoreApplication::applicationDirPath());
    try {
        p.applyOverrides(sets);
    } catch (const session::ParameterError& e) {
        throw CliFailure{e.message(), Usage};
    }
    return p;
}

void openSession(Session& s, const Context& ctx, const std::optional<QString>& raceOption, Detail detail) {
    std::optional<qint32> wanted;
    // The id is checked before the database is looked for, so a mistyped one is reported as a
    // Usage error even when the file is missing. Surrounding blanks are allowed; an empty text or
    // a number beyond 32 bits is refused.
    if (raceOption) {
        bool ok = false;
        const qint32 id = raceOption->trimmed().toInt(&ok);
        if (!ok)
            throw CliFailure{QStringLiteral("Ungültige Renn-ID: ") + base::forMessage(*raceOption), Usage};
        wanted = id;
    }
    const QString path = existingDatabase(ctx);
    try {
        s.decimalSeparator = text::systemDecimalSeparator();
        s.file.setDatabaseName(path);
        // The command runs once: of a table asked for by race, only that race's rows are read.
        s.file.beginReading(db::ReadScope::Reading::AsAsked);
        s.file.detectKoraxVers();
        // This leaves the last entry selected, which is the race used when no id was asked for.
        browser::RennenFuellen(s.lbRennen, s.file.dataKorax);
        if (wanted) {
            // The search runs to the end, so of several entries with the same id the last is
            // taken. An index of -1 has to stop here, since select(-1) would clear the selection
            // and the command would go on without a race.
            int index = -1;
            for (int i = 0; i < s.lbRennen.count(); ++i)
                if (s.lbRennen.entries()[i].id == *wanted)
                    index = i;
            if (index < 0)
                throw CliFailure{QStringLiteral("Kein Rennen mit der ID %1.").arg(*wanted)};
            s.lbRennen.select(index);
        }
        // A database without races is no error unless an id was asked for: the id is then empty
        // and the detail stays as it was.
        const auto id = s.raceId();
        if (id && detail != Detail::Skip) {
            const browser::DetailInputs in = browser::detailInputs(s.parameters, *id, s.decimalSeparator);
            if (detail == Detail::Fill)
                browser::lbRennen_FelderFuellen(s.detail, in, s.file);
            else
                browser::fillRaceFields(s.detail, in, s.file.dataKorax);
        }
    } catch (const base::DbError& e) {
        throw CliFailure{e.message()};
    }
}

// Meant to follow openSession: before it the race id is empty, and after Detail::Skip the detail
// passed on holds nothing of the selected race.
session::CommandInputs commandInputs(const Session& s) {
    return {s.parameters, s.raceId(), s.detail, s.decimalSeparator};
}

} // namespace korax::cli
