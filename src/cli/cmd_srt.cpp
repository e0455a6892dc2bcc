#include "app/parameters.h"
#include "app/settings_store.h"
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "cli/command.h"
#include "db/data_source.h"
#include "db/file_lookup.h"
#include "db/schema.h"
#include "export/lap_file.h"
#include "report/number_format.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace korax::cli {
namespace {

struct SrtArguments {
    std::optional<qint32> race;
    std::optional<QString> out;
};

[[noreturn]] void usage(const QString& message) {
    throw CliFailure{
        message + QStringLiteral("\nAufruf: korax2web-cli [--db DATEI] srt [--race ID] [--out ORDNER]"),
        Usage};
}

// "--name value" or "--name=value".
std::optional<QString> optionValue(const QString& name, const QStringList& args, qsizetype& i) {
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

SrtArguments parseArguments(const QStringList& args) {
    SrtArguments a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (auto v = optionValue(QStringLiteral("--race"), args, i)) {
            bool ok = false;
            const qint32 id = v->toInt(&ok);
            if (!ok)
                usage(QStringLiteral("Die Renn-ID „%1“ ist keine ganze Zahl.").arg(*v));
            a.race = id;
        } else if (auto v = optionValue(QStringLiteral("--out"), args, i)) {
            a.out = *v;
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

int runSrt(Context& ctx) {
    const SrtArguments args = parseArguments(ctx.arguments);

    const QString path = databasePath(ctx.dbPath);
    db::DataSource dataKorax;
    db::DataSource dataKorax1;
    dataKorax.setDatabaseName(path);
    dataKorax1.setDatabaseName(path);

    exporter::LapFileInputs in;
    in.koraxVers = db::detectKoraxVers(dataKorax.database());
    in.decimalSeparator = report::systemDecimalSeparator();
    in.ausgabePfad =
        args.out
            ? *args.out
            : app::Parameters::restore(app::SettingsStore(), QCoreApplication::applicationDirPath()).ordner;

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
    if (const browser::RaceList::Entry* race = lbRennen.selected()) {
        in.raceId = race->id;
        // The captions of Strecke and RStart are all the lap file needs, so no lane is listed.
        browser::RaceDetail view;
        const browser::DetailInputs detail{race->id, in.koraxVers, QStringLiteral("0"), in.decimalSeparator};
        browser::lbRennen_FelderFuellen(view, detail, dataKorax, dataKorax1);
        in.rStart = view.rStart;
        in.strecke = view.strecke;
    }

    ctx.out << QDir::toNativeSeparators(exporter::writeLapFile(in, dataKorax, dataKorax1)) << "\n";
    return Ok;
}

const Registration registration("srt", "srt [--race ID] [--out ORDNER]", runSrt);

} // namespace
} // namespace korax::cli
