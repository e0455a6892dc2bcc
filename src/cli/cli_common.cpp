#include "cli/cli_common.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "db/file_lookup.h"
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

QString existingDatabase(const Context& ctx) {
    const QString path = ctx.dbPath.isEmpty() ? defaultDatabasePath() : db::findFileIgnoringCase(ctx.dbPath);
    if (!QFileInfo(path).isFile())
        throw CliFailure{QStringLiteral("Datenbank „%1“ nicht gefunden.")
                             .arg(base::forMessage(QDir::toNativeSeparators(path)))};
    return path;
}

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

void parseOptions(QCommandLineParser& parser, const Context& ctx) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QStringList args = ctx.arguments;
    args.prepend(QStringLiteral("korax2web-cli"));
    if (!parser.parse(args))
        throw CliFailure{base::forMessage(parser.errorText()), Usage};
    if (!parser.positionalArguments().isEmpty())
        throw CliFailure{QStringLiteral("Unerwartetes Argument: ") +
                             base::forMessage(parser.positionalArguments().front()),
                         Usage};
}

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
        s.dataKorax.setDatabaseName(path);
        s.dataKorax1.setDatabaseName(path);
        // The command runs once: of a table asked for by race, only that race's rows are read.
        s.readScope.emplace(s.dataKorax.database(), db::ReadScope::Reading::AsAsked);
        s.koraxVers = race::detectKoraxVers(s.dataKorax.database());
        browser::RennenFuellen(s.lbRennen, s.dataKorax);
        if (wanted) {
            int index = -1;
            for (int i = 0; i < s.lbRennen.count(); ++i)
                if (s.lbRennen.entries()[i].id == *wanted)
                    index = i;
            if (index < 0)
                throw CliFailure{QStringLiteral("Kein Rennen mit der ID %1.").arg(*wanted)};
            s.lbRennen.select(index);
        }
        const auto id = s.raceId();
        if (id && detail != Detail::Skip) {
            const browser::DetailInputs in = frontend::detailInputs(commandInputs(s));
            if (detail == Detail::Fill)
                browser::lbRennen_FelderFuellen(s.detail, in, s.dataKorax, s.dataKorax1);
            else
                browser::fillRaceFields(s.detail, in, s.dataKorax);
        }
    } catch (const base::DbError& e) {
        throw CliFailure{e.message()};
    }
}

frontend::CommandInputs commandInputs(const Session& s) {
    frontend::CommandInputs in = frontend::withParameters(s.parameters);
    in.raceId = s.raceId();
    in.koraxVers = s.koraxVers;
    in.detail = &s.detail;
    in.decimalSeparator = s.decimalSeparator;
    return in;
}

} // namespace korax::cli
