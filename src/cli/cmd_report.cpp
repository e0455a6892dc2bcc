#include "app/parameters.h"
#include "app/settings_store.h"
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "cli/command.h"
#include "db/data_source.h"
#include "db/file_lookup.h"
#include "db/schema.h"
#include "report/number_format.h"
#include "report/report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace korax::cli {
namespace {

struct ReportArguments {
    std::optional<qint32> race;
    std::optional<QString> out;
    QStringList sets;
};

[[noreturn]] void usage(const QString& message) {
    throw CliFailure{
        message + QStringLiteral("\nAufruf: korax2web-cli [--db DATEI] report [--race ID] [--out ORDNER] "
                                 "[--set SCHLÜSSEL=WERT]..."),
        Usage};
}

// "--name value" or "--name=value".
std::optional<QString> optionValue(const QString& name, QStringList& args, qsizetype& i) {
    const QString& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size())
            usage(QStringLiteral("Zur Option %1 fehlt der Wert.").arg(name));
        return args[++i];
    }
    if (arg.startsWith(name + u'='))
        return arg.mid(name.size() + 1);
    return std::nullopt;
}

ReportArguments parseArguments(QStringList args) {
    ReportArguments a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (auto v = optionValue(QStringLiteral("--race"), args, i)) {
            bool ok = false;
            const qint32 id = v->toInt(&ok);
            if (!ok)
                usage(QStringLiteral("Die Renn-ID „%1“ ist keine ganze Zahl.").arg(*v));
            a.race = id;
        } else if (auto v = optionValue(QStringLiteral("--out"), args, i)) {
            a.out = *v;
        } else if (auto v = optionValue(QStringLiteral("--set"), args, i)) {
            a.sets.push_back(*v);
        } else {
            usage(QStringLiteral("Unbekanntes Argument: %1").arg(args[i]));
        }
    }
    return a;
}

// The window's database: trakondatv1.mdb in the current folder, whatever the case of its name.
QString databasePath(const QString& given) {
    const QString wanted =
        given.isEmpty() ? QDir::current().filePath(QStringLiteral("trakondatv1.mdb")) : given;
    const QString found = db::findFileIgnoringCase(wanted);
    if (!QFileInfo(found).isFile())
        throw CliFailure{
            QStringLiteral("Die Datenbank „%1“ wurde nicht gefunden.").arg(QDir::toNativeSeparators(wanted))};
    return found;
}

int runReport(Context& ctx) {
    const ReportArguments args = parseArguments(ctx.arguments);

    // The stored parameters, changed for this run only; nothing goes back into the store.
    app::Parameters p =
        app::Parameters::restore(app::SettingsStore(), QCoreApplication::applicationDirPath());
    try {
        p.applyOverrides(args.sets);
    } catch (const app::ParameterError& e) {
        usage(e.message());
    }
    if (args.out)
        p.ordner = *args.out;

    const QString path = databasePath(ctx.dbPath);
    db::DataSource dataKorax;
    db::DataSource dataKorax1;
    dataKorax.setDatabaseName(path);
    dataKorax1.setDatabaseName(path);
    const int koraxVers = db::detectKoraxVers(dataKorax.database());

    // The race as the window selects it: the newest, unless one is named.
    browser::RaceList lbRennen;
    browser::RennenFuellen(lbRennen, dataKorax);
    if (args.race) {
        int index = -1;
        for (int i = 0; i < lbRennen.count(); ++i)
            if (lbRennen.entries()[i].id == *args.race)
                index = i;
        if (index < 0)
            throw CliFailure{
                QStringLiteral("Ein Rennen mit der ID %1 gibt es in der Datenbank nicht.").arg(*args.race)};
        lbRennen.select(index);
    }

    report::ReportInputs in;
    in.decimalSeparator = report::systemDecimalSeparator();
    in.koraxVers = koraxVers;
    in.ausgabePfad = p.ordner;
    in.chkAusgabe = p.chk;
    in.txtMinZeit = p.minZeit;
    in.txtSpuren = p.spuren;
    in.txtAnomalie = p.anomalie;
    in.farben = p.farbe;

    browser::RaceDetail view;
    if (const browser::RaceList::Entry* race = lbRennen.selected()) {
        in.raceId = race->id;
        const browser::DetailInputs detail{race->id, koraxVers, p.spuren, in.decimalSeparator};
        browser::lbRennen_FelderFuellen(view, detail, dataKorax, dataKorax1);
    }
    in.rennName = view.rennName;
    in.datumZeit = view.datumZeit;
    in.rennID = view.rennID;
    in.strecke = view.strecke;
    in.typ = view.typ;
    in.modus = view.modus;
    in.zeit = view.zeit;

    const report::ReportResult result = report::writeReport(in, dataKorax, dataKorax1);
    ctx.out << QDir::toNativeSeparators(result.filePath) << "\n";
    return Ok;
}

const Registration registration("report", "report [--race ID] [--out ORDNER] [--set SCHLÜSSEL=WERT]...",
                                runReport);

} // namespace
} // namespace korax::cli
