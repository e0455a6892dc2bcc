/*
 * Ties the addresses of the site to the functions that make their content. matchPage compares an
 * address with the patterns of kPages and fills a PageKey from the placeholders; the entry's maker
 * then turns that key and a PageInputs into bytes. Makers fetch their larger models through
 * sharedAs, so the files of one race, driver, season or track can use one model, and what does not
 * exist ends in a thrown PageNotFound. Entries with a null maker have to be answered by the
 * caller. pageFile and attachmentName lead from an entry and a key to a file name.
 */
#include "web/page_catalogue.h"

#include "charts/race_charts.h"
#include "export/lap_file.h"
#include "live/live_board.h"
#include "race/lap_rows.h"
#include "race/race_file.h"
#include "race/schema.h"
#include "report/report.h"
#include "stats/drivers.h"
#include "stats/lap_rules.h"
#include "stats/race_laps.h"
#include "stats/standings.h"
#include "stats/stats_json.h"
#include "stats/tracks.h"
#include "text/number_format.h"
#include "web/api_json.h"
#include "web/assets.h"
#include "web/stats_pages.h"

namespace korax::web {

namespace {

// These have to stay above kPages: constants with constructors are initialised in the order they
// stand in the file, and the table's entries are built from them.
const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kJson = "application/json; charset=utf-8";
const QByteArray kCsv = "text/csv; charset=utf-8";
const QByteArray kSvg = "image/svg+xml";

// The slots of what a page's files share.
enum Slot { RaceSlot, RaceLapsSlot, ChartsSlot, DriverSlot, SeasonSlot, TrackSlot };

// The slot alone names the shared value: neither the id nor the name behind it goes along. Calls
// with one slot must therefore ask for the same race, driver, season or track on one PageInputs,
// and with the same T, because the cast from const void is not checked. `make` may throw; then no
// object is made.
template <class T, class F> const T& sharedAs(PageInputs& in, Slot slot, F make) {
    // The front end holds what it returns for as long as the page's files are made.
    const std::shared_ptr<const void> held =
        in.shared(slot, [&]() -> std::shared_ptr<const void> { return std::make_shared<const T>(make()); });
    return *static_cast<const T*>(held.get());
}

stats::LapRules lapRules(PageInputs& in) {
    return stats::LapRules::of(in.parameters());
}

charts::ChartStyle chartStyle(PageInputs& in) {
    charts::ChartStyle style;
    style.laneColours = charts::ChartStyle::colours(in.parameters());
    return style;
}

// The inputs of each kind of page, read once for all the files of the page.

const RaceData& raceData(PageInputs& in, qint32 id) {
    return sharedAs<RaceData>(in, RaceSlot, [&] {
        auto race = collectRace(id, in.parameters(), in.file());
        if (!race)
            throw PageNotFound{QStringLiteral("Dieses Rennen gibt es nicht.")};
        return std::move(*race);
    });
}

// For the makers that do not go through raceData and so miss its test for an unknown id.
void requireRace(PageInputs& in, qint32 id) {
    if (!in.hasRace(id))
        throw PageNotFound{QStringLiteral("Dieses Rennen gibt es nicht.")};
}

const stats::RaceLaps& raceLaps(PageInputs& in, qint32 id) {
    return sharedAs<stats::RaceLaps>(in, RaceLapsSlot, [&] {
        const stats::Archive& a = in.archive();
        // The archive counts races by its own index, not by id; a negative index means that it has
        // no such race.
        const int race = a.raceIndex(id);
        if (race < 0)
            throw PageNotFound{QStringLiteral("Dieses Rennen gibt es nicht.")};
        return stats::raceLaps(a, in.file().dataKorax, race, lapRules(in));
    });
}

session::CommandInputs raceCommand(PageInputs& in, qint32 id) {
    return commandInputs(id, in.parameters(), in.file());
}

const stats::DriverPage& driverModel(PageInputs& in, const QString& name) {
    return sharedAs<stats::DriverPage>(in, DriverSlot, [&] {
        const stats::Archive& a = in.archive();
        const int d = a.driverIndex(name);
        if (d < 0)
            throw PageNotFound{QStringLiteral("Diesen Fahrer gibt es nicht.")};
        return stats::driverPage(a, in.figures(stats::racesOfDriver(a, d)), d);
    });
}

const stats::Standings& seasonModel(PageInputs& in, const QString& yearText) {
    return sharedAs<stats::Standings>(in, SeasonSlot, [&] {
        const stats::Archive& a = in.archive();
        // A year is read by the strict rules of parseRaceId: "2023" passes, "02023" and "abc" give
        // nothing. Zero and negative numbers are sorted out next, and then a year that seasons()
        // does not list; the same message serves all of them.
        const std::optional<qint32> y = parseRaceId(yearText);
        if (!y || *y <= 0 || !stats::seasons(a).contains(*y))
            throw PageNotFound{QStringLiteral("Für dieses Jahr gibt es keine Rennen.")};
        return stats::standings(a, in.figures(stats::racesOfSeason(a, *y, in.season())), *y, in.season());
    });
}

const stats::TrackPage& trackModel(PageInputs& in, const QString& name) {
    return sharedAs<stats::TrackPage>(in, TrackSlot, [&] {
        const stats::Archive& a = in.archive();
        const int t = a.trackIndex(name);
        if (t < 0)
            throw PageNotFound{QStringLiteral("Diese Bahn gibt es nicht.")};
        return stats::trackPage(a, in.cleanLaps(stats::racesOfTrack(a, t)), in.file().dataKorax, t);
    });
}

text::CsvForm csvForm(const PageKey& k) {
    return k.spreadsheet ? text::CsvForm::Spreadsheet : text::CsvForm::Plain;
}

// The makers, one for each entry.

QByteArray assetFile(PageInputs&, const PageKey& k) {
    // The result of asset() is used without a test, so the path must be one that its table knows:
    // an asset entry added to kPages needs its twin there. matchPage does not fill k.path, so the
    // caller has to set it.
    return asset(k.path)->bytes;
}
QByteArray coloursCss(PageInputs& in, const PageKey&) {
    return laneColoursCss(in.parameters().farbe);
}
QByteArray liveFrame(PageInputs&, const PageKey&) {
    return livePage();
}

// The lap times of the run under way, with the figures of the race's laps where it has some.
QByteArray liveLapChart(PageInputs& in, const PageKey&) {
    const live::LiveBoard board = live::liveBoard(in.file());
    // Starts with just the numbers of heat and run. It is drawn like that when the board has no
    // race or heat, or when the archive does not list the race or the run.
    stats::Run run;
    run.heat = int(race::keyOrder(board.heat));
    run.run = int(race::keyOrder(board.run));
    const stats::LapRules rules = lapRules(in);
    // The index is looked up before raceLaps is called, which would throw PageNotFound for a race
    // that the archive lacks; the chart is then drawn without figures instead.
    if (board.race && !board.heat.isNull() && in.archive().raceIndex(board.race->id) >= 0)
        for (const stats::Run& r : raceLaps(in, board.race->id).runs)
            if (r.heat == run.heat && r.run == run.run)
                run = r;
    return charts::lapTimeChart(run, rules.anomalie, chartStyle(in)).toUtf8();
}

QByteArray archiveHtml(PageInputs& in, const PageKey& k) {
    return archivePage(in.archiveList(), k.filter, k.links);
}
QByteArray archiveCsv(PageInputs& in, const PageKey& k) {
    return tableCsv(archiveTable(in.archiveList(), k.filter, k.links), csvForm(k));
}
QByteArray racesApi(PageInputs& in, const PageKey&) {
    // The list goes in unfiltered and in its own order; racesJson does the reversing.
    return racesJson(in.archiveList().races);
}
QByteArray driversHtml(PageInputs& in, const PageKey& k) {
    const stats::Archive& a = in.archive();
    return driverListPage(a, stats::driverList(a), stats::seasons(a), k.links);
}
QByteArray driversCsv(PageInputs& in, const PageKey& k) {
    const stats::Archive& a = in.archive();
    return tableCsv(driverListTable(a, stats::driverList(a), k.links), csvForm(k));
}
QByteArray driversApi(PageInputs& in, const PageKey&) {
    const stats::Archive& a = in.archive();
    return stats::driverListJson(a, stats::driverList(a));
}
QByteArray tracksHtml(PageInputs& in, const PageKey& k) {
    const stats::Archive& a = in.archive();
    return trackListPage(a, stats::trackList(a), k.links);
}
QByteArray tracksCsv(PageInputs& in, const PageKey& k) {
    const stats::Archive& a = in.archive();
    return tableCsv(trackListTable(a, stats::trackList(a), k.links), csvForm(k));
}
QByteArray tracksApi(PageInputs& in, const PageKey&) {
    const stats::Archive& a = in.archive();
    return stats::trackListJson(a, stats::trackList(a));
}

QByteArray raceHtml(PageInputs& in, const PageKey& k) {
    const RaceData& race = raceData(in, k.race);
    // The chart links come from raceRuns(race.stints), the same runs that runCharts builds its
    // file names from, so the page and raceChart agree on which charts there are.
    return racePage(race, k.links, raceCharts(k.race, raceRuns(race.stints), k.links));
}

// A race's charts by file name: the runs that its page lists, each with its lap times and its
// gaps; the race's other charts are none of them.
struct RunChart {
    RunKey run;
    bool gaps = false;
};
using RunCharts = QHash<QString, RunChart>;

// Two entries for a run, so 3 runs give 6 file names. raceChart looks a name up here instead of
// taking it apart, which leaves the spelling to lapTimesFile and gapsFile.
const RunCharts& runCharts(PageInputs& in, qint32 id) {
    return sharedAs<RunCharts>(in, ChartsSlot, [&] {
        RunCharts out;
        for (const RunKey& run : raceRuns(raceData(in, id).stints)) {
            out.insert(lapTimesFile(run), {run, false});
            out.insert(gapsFile(run), {run, true});
        }
        return out;
    });
}

// The race page's charts, each an image of its own.
QByteArray raceChart(PageInputs& in, const PageKey& k) {
    // Comes before the file name is looked at, so an unknown race is reported as such and not as a
    // missing diagram.
    const stats::RaceLaps& laps = raceLaps(in, k.race);
    const charts::ChartStyle style = chartStyle(in);
    // The box chart covers the whole race and is not in runCharts, so it is tested first.
    if (k.file == kBoxesFile)
        return charts::lapBoxChart(laps, style).toUtf8();
    const RunCharts& files = runCharts(in, k.race);
    // The address pattern lets through any name that ends in ".svg"; one that belongs to no run of
    // the race ends here.
    const auto chart = files.constFind(k.file);
    if (chart == files.cend())
        throw PageNotFound{QStringLiteral("Dieses Diagramm gibt es nicht.")};
    if (chart->gaps)
        return charts::gapChart(runOf(laps, chart->run), style).toUtf8();
    return charts::lapTimeChart(runOf(laps, chart->run), lapRules(in).anomalie, style).toUtf8();
}

QByteArray resultsCsv(PageInputs& in, const PageKey& k) {
    // The CSV files of the race's four tables, its page and its JSON read the same RaceData slot.
    return tableCsv(resultsTable(raceData(in, k.race)), csvForm(k));
}
QByteArray qualificationCsv(PageInputs& in, const PageKey& k) {
    return tableCsv(qualificationTable(raceData(in, k.race)), csvForm(k));
}
QByteArray stintsCsv(PageInputs& in, const PageKey& k) {
    return tableCsv(stintsTable(raceData(in, k.race)), csvForm(k));
}
QByteArray fastestCsv(PageInputs& in, const PageKey& k) {
    return tableCsv(fastestLapsTable(raceData(in, k.race)), csvForm(k));
}
QByteArray raceReport(PageInputs& in, const PageKey& k) {
    // raceCommand has no test of its own for an unknown id, so requireRace has to run before it,
    // here and in raceLapFile.
    requireRace(in, k.race);
    return report::renderReport(report::reportInputs(raceCommand(in, k.race)), in.file());
}
QByteArray raceLapFile(PageInputs& in, const PageKey& k) {
    requireRace(in, k.race);
    return exporter::renderLapFile(exporter::lapFileInputs(raceCommand(in, k.race)), in.file());
}
QByteArray raceLapsCsv(PageInputs& in, const PageKey& k) {
    requireRace(in, k.race);
    return lapsCsv(race::lapsInOrder(in.file(), race::keyValue(in.file().koraxVers, k.race)), csvForm(k));
}
QByteArray raceApi(PageInputs& in, const PageKey& k) {
    return raceJson(raceData(in, k.race));
}
QByteArray raceLapsApi(PageInputs& in, const PageKey& k) {
    requireRace(in, k.race);
    // `after` counts positions in the stored order, so this takes the laps as race::raceLaps gives
    // them and not from lapsInOrder, which serves the CSV file.
    return lapsJson(race::raceLaps(in.file().dataKorax, race::keyValue(in.file().koraxVers, k.race)),
                    qsizetype(k.after));
}

QByteArray driverHtml(PageInputs& in, const PageKey& k) {
    // driverModel throws PageNotFound for an unknown name, so the page, CSV files and JSON of a
    // driver need no test of their own; seasons and tracks work the same way.
    return driverPage(in.archive(), driverModel(in, k.name), chartStyle(in), k.links);
}
QByteArray driverRacesCsv(PageInputs& in, const PageKey& k) {
    return tableCsv(driverRacesTable(in.archive(), driverModel(in, k.name), k.links), csvForm(k));
}
QByteArray driverBestsCsv(PageInputs& in, const PageKey& k) {
    return tableCsv(personalBestsTable(in.archive(), driverModel(in, k.name), k.links), csvForm(k));
}
QByteArray driverApi(PageInputs& in, const PageKey& k) {
    return stats::driverPageJson(in.archive(), driverModel(in, k.name));
}

QByteArray seasonHtml(PageInputs& in, const PageKey& k) {
    const stats::Archive& a = in.archive();
    // k.year is still the raw text of the address; seasonModel does the checking.
    return standingsPage(a, seasonModel(in, k.year), stats::seasons(a), k.links);
}
QByteArray seasonCsv(PageInputs& in, const PageKey& k) {
    return tableCsv(standingsTable(in.archive(), seasonModel(in, k.year), k.links), csvForm(k));
}
QByteArray seasonApi(PageInputs& in, const PageKey& k) {
    return stats::standingsJson(in.archive(), seasonModel(in, k.year));
}

QByteArray trackHtml(PageInputs& in, const PageKey& k) {
    return trackPage(in.archive(), trackModel(in, k.name), k.links);
}
QByteArray trackLanesCsv(PageInputs& in, const PageKey& k) {
    return tableCsv(trackLanesTable(in.archive(), trackModel(in, k.name), k.links), csvForm(k));
}
QByteArray trackRecordsCsv(PageInputs& in, const PageKey& k) {
    return tableCsv(recordHistoryTable(in.archive(), trackModel(in, k.name), k.links), csvForm(k));
}
QByteArray trackApi(PageInputs& in, const PageKey& k) {
    return stats::trackPageJson(in.archive(), trackModel(in, k.name));
}

using L = QLatin1String;
constexpr bool kServerOnly = false;

// clang-format off
const Page kPages[] = {
    // pattern                               inputs             type                             maker             published    html   download
    {L("/style.css"),                        Inputs::Asset,     "text/css; charset=utf-8",        assetFile},
    {L("/format.js"),                        Inputs::Asset,     "text/javascript; charset=utf-8", assetFile},
    {L("/app.js"),                           Inputs::Asset,     "text/javascript; charset=utf-8", assetFile},
    {L("/announce.js"),                      Inputs::Asset,     "text/javascript; charset=utf-8", assetFile,        kServerOnly},
    {L("/icon.svg"),                         Inputs::Asset,     kSvg,                             assetFile},
    {L("/farben.css"),                       Inputs::Settings,  "text/css; charset=utf-8",        coloursCss},
    {L("/teilen"),                           Inputs::Server,    kHtml,                            nullptr,          kServerOnly, true},
    {L("/api/events"),                       Inputs::Server,    "text/event-stream",              nullptr,          kServerOnly},
    {L("/live"),                             Inputs::Frame,     kHtml,                            liveFrame,        kServerOnly, true},
    {L("/api/live"),                         Inputs::Live,      kJson,                            nullptr,          kServerOnly},
    {L("/live/rundenzeiten.svg"),            Inputs::Live,      kSvg,                             liveLapChart,     kServerOnly},
    {L("/"),                                 Inputs::Archive,   kHtml,                            archiveHtml,      true,        true,  {},                   Query::Filter},
    {L("/archiv.csv"),                       Inputs::Archive,   kCsv,                             archiveCsv,       true,        false, L("archiv.csv"),     Query::Filter},
    {L("/api/races"),                        Inputs::Archive,   kJson,                            racesApi,         kServerOnly},
    {L("/fahrer"),                           Inputs::Archive,   kHtml,                            driversHtml,      true,        true},
    {L("/fahrer.csv"),                       Inputs::Archive,   kCsv,                             driversCsv,       true,        false, L("fahrer.csv")},
    {L("/api/drivers"),                      Inputs::Archive,   kJson,                            driversApi,       kServerOnly},
    {L("/bahnen"),                           Inputs::Archive,   kHtml,                            tracksHtml,       true,        true},
    {L("/bahnen.csv"),                       Inputs::Archive,   kCsv,                             tracksCsv,        true,        false, L("bahnen.csv")},
    {L("/api/tracks"),                       Inputs::Archive,   kJson,                            tracksApi,        kServerOnly},

    {L("/rennen/{id}"),                      Inputs::Race,      kHtml,                            raceHtml,         true,        true},
    {L("/rennen/{id}/{chart}"),              Inputs::RaceLaps,  kSvg,                             raceChart},
    {L("/rennen/{id}/wertung.csv"),          Inputs::Race,      kCsv,                             resultsCsv,       true,        false, L("wertung.csv")},
    {L("/rennen/{id}/qualifikation.csv"),    Inputs::Race,      kCsv,                             qualificationCsv, true,        false, L("qualifikation.csv")},
    {L("/rennen/{id}/stints.csv"),           Inputs::Race,      kCsv,                             stintsCsv,        true,        false, L("stints.csv")},
    {L("/rennen/{id}/schnellste.csv"),       Inputs::Race,      kCsv,                             fastestCsv,       true,        false, L("schnellste.csv")},
    {L("/rennen/{id}/bericht.htm"),          Inputs::Race,      "text/html; charset=windows-1252", raceReport,      true,        false, {},                   Query::None, true},
    {L("/rennen/{id}/Korax2Web.srt"),        Inputs::Race,      "text/plain; charset=windows-1252", raceLapFile,    true,        false, L("Korax2Web.srt")},
    {L("/rennen/{id}/runden.csv"),           Inputs::Race,      kCsv,                             raceLapsCsv,      true,        false, L("runden-{id}.csv")},
    {L("/api/races/{id}"),                   Inputs::Race,      kJson,                            raceApi,          kServerOnly},
    {L("/api/races/{id}/laps"),              Inputs::Race,      kJson,                            raceLapsApi,      kServerOnly, false, {},                   Query::After},

    {L("/fahrer/{name}"),                    Inputs::Driver,    kHtml,                            driverHtml,       true,        true},
    {L("/fahrer/{name}/rennen.csv"),         Inputs::Driver,    kCsv,                             driverRacesCsv,   true,        false, L("rennen.csv")},
    {L("/fahrer/{name}/bestzeiten.csv"),     Inputs::Driver,    kCsv,                             driverBestsCsv,   true,        false, L("bestzeiten.csv")},
    {L("/api/drivers/{name}"),               Inputs::Driver,    kJson,                            driverApi,        kServerOnly},

    {L("/wertung/{year}"),                   Inputs::Season,    kHtml,                            seasonHtml,       true,        true},
    {L("/wertung/{year}/wertung.csv"),       Inputs::Season,    kCsv,                             seasonCsv,        true,        false, L("wertung.csv")},
    {L("/api/standings/{year}"),             Inputs::Season,    kJson,                            seasonApi,        kServerOnly},

    {L("/bahnen/{name}"),                    Inputs::Track,     kHtml,                            trackHtml,        true,        true},
    {L("/bahnen/{name}/spuren.csv"),         Inputs::Track,     kCsv,                             trackLanesCsv,    true,        false, L("spuren.csv")},
    {L("/bahnen/{name}/rekorde.csv"),        Inputs::Track,     kCsv,                             trackRecordsCsv,  true,        false, L("rekorde.csv")},
    {L("/api/tracks/{name}"),                Inputs::Track,     kJson,                            trackApi,         kServerOnly},
};
// clang-format on

// One segment of an address against one of a pattern; fills the key's value of a placeholder.
bool matchSegment(QStringView want, const QString& got, PageKey& key) {
    if (want == u"{id}") {
        const std::optional<qint32> id = parseRaceId(got);
        // The 0 put in for a bad id goes no further, as the pattern then fails to match and
        // matchPage drops the key.
        key.race = id.value_or(0);
        return id.has_value();
    }
    if (want == u"{name}") {
        key.name = got;
        return !got.isEmpty();
    }
    if (want == u"{year}") {
        key.year = got;
        // Any text passes, so that a wrong year reaches seasonModel and gets its message about the
        // year rather than no match at all.
        return true;
    }
    if (want == u"{chart}") {
        key.file = got;
        // The ending keeps this placeholder from taking "wertung.csv" and the other files of a
        // race, whose entries stand further down in kPages.
        return got.endsWith(u".svg");
    }
    return want == got;
}

bool matches(const Page& page, const QStringList& segments, PageKey& key) {
    // mid(1) drops the leading slash; "/rennen/{id}" gives two parts. The archive's "/" leaves an
    // empty text, which splits into one empty part, so its address has to arrive as a list with
    // one empty segment.
    const QStringList want = QString(page.pattern).mid(1).split(u'/');
    if (want.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i)
        if (!matchSegment(want[i], segments[i], key))
            return false;
    return true;
}

// The pattern with the key's values; `links` spells the names.
QString filled(const Page& page, const PageKey& key, const Links& links) {
    QString out = page.pattern;
    out.replace(QLatin1String("{id}"), QString::number(key.race));
    // Both spellings of a name escape "{" and "}", so a name that looks like a placeholder is not
    // filled in by the lines that follow.
    out.replace(QLatin1String("{name}"), links.segment(key.name));
    out.replace(QLatin1String("{year}"), key.year);
    out.replace(QLatin1String("{chart}"), key.file);
    return out;
}

} // namespace

// The span, like the pointer in a PageMatch, refers to the static table and stays valid while the
// program runs.
std::span<const Page> pageCatalogue() {
    return kPages;
}

std::optional<PageMatch> matchPage(const QStringList& segments) {
    // The first entry that matches wins, so order matters where two patterns could fit. Each entry
    // starts with a fresh key, as a failed match may have filled part of it.
    for (const Page& page : kPages) {
        PageKey key;
        if (matches(page, segments, key))
            return PageMatch{&page, std::move(key)};
    }
    return std::nullopt;
}

bool hasSpreadsheetForm(const Page& page) {
    // The content type decides, so an entry with kCsv has the spreadsheet form without further
    // marking.
    return page.contentType == kCsv;
}

QString pageFile(const Page& page, const PageKey& key) {
    // The path is relative to the export's root: "/" becomes "index.html", "/rennen/17" becomes
    // "rennen/17.html", and "/rennen/17/wertung.csv" in spreadsheet form
    // "rennen/17/wertung-excel.csv". Going through Links keeps these names equal to the ones that
    // the pages link to.
    const QString path = filled(page, key, Links::files(0)).mid(1);
    if (page.html)
        return Links::files(0).page(path);
    return key.spreadsheet ? spreadsheetFile(path) : path;
}

QByteArray attachmentName(const Page& page, const PageKey& key) {
    QString name = page.attachment;
    // Race 17 turns "runden-{id}.csv" into "runden-17.csv", or "runden-17-excel.csv" for a
    // spreadsheet. An empty attachment stays empty.
    name.replace(QLatin1String("{id}"), QString::number(key.race));
    return (key.spreadsheet ? spreadsheetFile(name) : name).toLatin1();
}

// Accepts one spelling for a number, so that a race has one address: "17" and "-5" pass, "017",
// "+17", "-0" and " 17" do not.
std::optional<qint32> parseRaceId(QStringView text) {
    QStringView digits = text;
    if (digits.startsWith(u'-'))
        digits = digits.mid(1);
    // Ten digits are enough, as both ends of the 32-bit range have ten; the rule against a leading
    // zero still lets "0" itself through.
    if (digits.isEmpty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == u'0'))
        return std::nullopt;
    // toLongLong alone would be more lenient, as it takes surrounding blanks and a plus sign.
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // Ten digits fit a qint64 without overflow, so the range can be tested after reading:
    // "2147483647" passes, "2147483648" does not. "-0" got past the tests above and is refused
    // here.
    if (!ok || n < INT32_MIN || n > INT32_MAX || (n == 0 && text.startsWith(u'-')))
        return std::nullopt;
    return qint32(n);
}

} // namespace korax::web
