#pragma once

#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "cli/command.h"
#include "race/race_file.h"
#include "session/command_inputs.h"
#include "session/parameters.h"
#include "stats/season_rules.h"

#include <QCommandLineParser>
#include <optional>

namespace korax::cli {

// What the window holds after its start-up, for a headless command: the chosen race file, the
// race list and the detail view of the race.
struct Session {
    // A command is one action: the race list, the detail view and the report or lap file all
    // see one state of the file, and the lap table is read once for all of them.
    race::RaceFile file;
    browser::RaceList lbRennen;
    browser::RaceDetail detail;
    session::Parameters parameters;
    QChar decimalSeparator;

    // The selected race id; set once a race is selected.
    std::optional<qint32> raceId() const;
};

// The database the window opens: trakondatv1.mdb in the current folder, found whatever the
// case of its name.
QString defaultDatabasePath();
// The database of --db (found whatever the case of its name) or the default one; throws
// CliFailure with the German message when there is no such file.
QString existingDatabase(const Context& ctx);

// The options several commands share: --race ID, --out DIR and --set KEY=VALUE.
QCommandLineOption raceOption();
QCommandLineOption outOption();
QCommandLineOption setOption();

// --points P1,P2,..., --drop N and --types TYP,...: how the season's standings are scored.
struct SeasonOptions {
    QCommandLineOption points, drop, types;
    SeasonOptions();
    void addTo(QCommandLineParser& parser) const;
    // The rules as given, the defaults for what is not; a bad value throws CliFailure (usage).
    stats::SeasonRules rules(const QCommandLineParser& parser) const;
};

// Parses the command's own options and answers its arguments, at most `positionals` of them.
// "--help" and "-h" print the command's help and throw CliFailure with exit code 0 and no
// message; a usage error throws CliFailure with a German message and exit code 2.
QStringList parseOptions(QCommandLineParser& parser, const Context& ctx, qsizetype positionals = 0);

// The stored parameters with --set KEY=VALUE overrides for this run only.
session::Parameters loadParameters(const QStringList& sets);

// Opens the database (ctx.dbPath or the default), detects the schema version and fills the
// race list; selects the race with the given id or, without one, the newest; fills the
// detail view (Fill), only its race fields, which a report or lap file takes from it
// (RaceFields), or nothing (Skip). Unknown ids and unreadable databases throw CliFailure.
enum class Detail { Fill, RaceFields, Skip };
void openSession(Session& session, const Context& ctx, const std::optional<QString>& raceOption,
                 Detail detail = Detail::Fill);

// The inputs of a command as the window gathers them: the selected race and the race fields of
// its detail view as they stand now, the parameters in place of the window's controls.
session::CommandInputs commandInputs(const Session& s);

} // namespace korax::cli
