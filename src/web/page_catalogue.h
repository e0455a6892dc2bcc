#pragma once

#include "session/parameters.h"
#include "stats/archive.h"
#include "stats/clean_laps.h"
#include "stats/lap_figures.h"
#include "stats/season_rules.h"
#include "web/links.h"
#include "web/pages.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace korax::race {
struct RaceFile;
}

namespace korax::web {

// The catalogue of every page, download and API answer: its address, what it is made from and
// the one function that makes its bytes. The server matches request paths against it; the
// static site lists it to plan its files. A new page is one entry and one function.

// A page the file does not hold (a race, driver, season or track that is not there): the
// German message says which.
struct PageNotFound {
    QString message;
};

// What a page is made from. The static site digests these inputs to tell a changed file from
// an unchanged one; the server reads the file for all but the first three.
enum class Inputs {
    Asset,    // the program's own bytes
    Settings, // the settings alone (the lane colours)
    Server,   // the server's own state (the share links, the stream of states)
    Frame,    // nothing: a frame that its script fills from the API
    Live,     // the race under way
    Archive,  // every race of the file
    Race,     // one race's rows and the names they show
    RaceLaps, // one race's laps driven, without its results (its charts)
    Driver,   // every race of one driver
    Season,   // every race of one season, with the season's rules
    Track,    // every race on one track and its stored records
};

// The query an address reads.
enum class Query {
    None,
    Filter, // "jahr" and "bahn" of the archive
    After,  // "after": the laps after the first N
};

// The values of an address: what its placeholders hold, and how its pages link.
struct PageKey {
    QString path;    // the address as asked for (the assets)
    qint32 race = 0; // {id}
    QString name;    // {name}: a driver or a track, as written
    QString year;    // {year}, as written
    QString file;    // {chart}: the file name of one of a race's charts
    ArchiveFilter filter;
    qint64 after = 0;
    bool spreadsheet = false; // a CSV download in its spreadsheet form
    Links links = Links::server();
};

// What the makers read, given by each front end: the server per request from its reader, the
// static site from its one read of the file, shared between the files of one page.
class PageInputs {
public:
    virtual ~PageInputs() = default;
    virtual const session::Parameters& parameters() = 0;
    virtual const stats::SeasonRules& season() = 0;
    // The race file: both data sources and the schema version.
    virtual race::RaceFile& file() = 0;
    virtual const stats::Archive& archive() = 0;
    // The race list with the summaries.
    virtual const ArchiveData& archiveList() = 0;
    // Whether the race list has the race.
    virtual bool hasRace(qint32 id) = 0;
    // The lap figures, or the clean laps, of at least the races marked (by index into
    // Archive::races()).
    virtual const stats::LapFigures& figures(const std::vector<char>& races) = 0;
    virtual const stats::CleanLaps& cleanLaps(const std::vector<char>& races) = 0;
    // What the files of one page share (a race's data, a driver's figures), made by the first
    // of them that asks: `slot` names it within the page.
    virtual std::shared_ptr<const void> shared(int slot,
                                               const std::function<std::shared_ptr<const void>()>& make) = 0;
};

// One entry of the catalogue.
struct Page {
    // "/rennen/{id}/bericht.htm": literal segments, or one placeholder each: {id} (a race id),
    // {name} (any segment but an empty one), {year} (any segment), {chart} (a segment ending in
    // ".svg").
    QLatin1String pattern;
    Inputs inputs;
    QByteArray contentType;
    // Null for what the server answers from its own state.
    QByteArray (*make)(PageInputs&, const PageKey&) = nullptr;
    // The static site writes it too (the API and the live pages need the server).
    bool published = true;
    // An HTML page: the static site writes it as "{path}.html", "index.html" for "/".
    bool html = false;
    // Sent as a download under this name ("{id}" for the race's id); empty for none.
    QLatin1String attachment;
    Query query = Query::None;
    // The classic report brings its style sheet inline.
    bool inlineStyles = false;
};

// Every page, in the order the static site plans them: the ones of the whole file, then a
// race's, a driver's, a season's and a track's.
std::span<const Page> pageCatalogue();

// The entry that answers an address given as its segments after the first "/", with its key;
// none where there is none.
struct PageMatch {
    const Page* page = nullptr;
    PageKey key;
};
std::optional<PageMatch> matchPage(const QStringList& segments);

// Every CSV download has a spreadsheet form beside its plain one: "?format=excel" on the
// server, a file "…-excel.csv" in the static site.
bool hasSpreadsheetForm(const Page& page);

// The file of the static site that holds a page: the pattern with the key's values, names as
// the files spell them; relative to the folder.
QString pageFile(const Page& page, const PageKey& key);

// The download name of a page with that key; empty for none.
QByteArray attachmentName(const Page& page, const PageKey& key);

// A race id in a path: an optional minus and digits without leading zeros, within 32 bits.
std::optional<qint32> parseRaceId(QStringView text);

} // namespace korax::web
