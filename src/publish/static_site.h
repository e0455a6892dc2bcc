#pragma once

#include "session/parameters.h"
#include "stats/season_rules.h"

#include <QString>
#include <QStringList>

namespace korax::race {
struct RaceFile;
}

namespace korax::publish {

// The static site: the archive, every race page with its charts, the classic report and the
// lap file of every race, its laps as CSV, the driver list and pages, each season's standings,
// the track list and every track's page, with the tables as CSV, the style sheet, script and
// icon. The pages link to each other relative to themselves, so that the folder works from
// file:// and from any web host; there is no live page.
//
// The manifest (kManifestName in the folder) records for each file a digest of what it was
// made from: the database rows it shows (a race's rows of rennen, ergebnis, fahrerlaufergtab
// and zeittab, a track's rows of tblbahndaten), the settings and the season's rules. A file
// whose digest is unchanged and which is still there is left as it is; the others are made and
// written, each through a temporary file that replaces it only when whole. Files of an earlier
// run that the database no longer has are removed.
struct SiteOptions {
    QString folder;
    session::Parameters parameters;
    stats::SeasonRules season;
};

struct SiteResult {
    int written = 0;
    int left = 0;
    int removed = 0;
    QStringList failures; // German messages of the files that could not be made or written
};

inline const QString kManifestName = QStringLiteral("korax2web-manifest.txt");

// Reads the database in one read scope through the race file's data sources (set to the file);
// finds its schema version.
// Throws base::DbError where the database cannot be read at all; a file that cannot be written
// goes into failures and the others are still written.
SiteResult writeSite(const SiteOptions& options, race::RaceFile& file);

} // namespace korax::publish
