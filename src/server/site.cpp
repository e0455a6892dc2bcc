/*
 * Answers each request for the web pages, the JSON API, the CSV tables, the charts and the report
 * of a race. reply() takes the reader's current state and hands it to route(), which serves fixed
 * content directly and passes statistics addresses to statsRoute() and race addresses to
 * raceRoute(). What depends on the file is built through cached(), whose maker runs reader_.read()
 * to reach the databases and whose result is kept until the state's serial changes. Makers report
 * a missing race, driver, year or track by throwing, and reply() turns that into a 404, or into a
 * 503 for a database error. The store, the archive and the share page each have a mutex of their
 * own, and no maker runs while the store's is held.
 */
#include "server/site.h"

#include "base/db_error.h"
#include "charts/race_charts.h"
#include "db/database.h"
#include "export/lap_file.h"
#include "export/lap_rows.h"
#include "live/live_board.h"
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
#include "web/html_page.h"
#include "web/stats_pages.h"

#include <algorithm>
#include <iterator>

namespace korax::server {

namespace {

const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kJson = "application/json; charset=utf-8";

// A lookup of a race the file does not hold.
struct RaceNotFound {};
// A driver, season or track the file does not hold: the German message says which.
struct NotFound {
    // reply() shows this text as it stands, in the JSON error or on the error page.
    QString message;
};

// More kept answers than this (queries of the archive's filter, laps after every N) start the
// store afresh.
constexpr int kMaxCached = 512;
// Nor more bytes than this: a season's lap files would otherwise pile up. A larger answer is
// made for each request.
constexpr qsizetype kMaxCachedBytes = 96 * 1024 * 1024;

// If-None-Match: one tag, a list of them, weak ones ("W/") or "*".
bool matches(const QByteArray& ifNoneMatch, const QByteArray& etag) {
    // The header is split at commas and each tag trimmed, so the spaces after the commas do not
    // matter. An empty header gives one empty part, which equals no quoted tag.
    for (QByteArray tag : ifNoneMatch.split(',')) {
        tag = tag.trimmed();
        // The comparison is weak: W/"a1" matches the tag "a1", quotes included, because only the
        // prefix is cut off.
        if (tag.startsWith("W/"))
            tag = tag.mid(2);
        if (tag == etag || tag == "*")
            return true;
    }
    return false;
}

// Builds an answer without a tag or attachment name. Callers that need either set it before the
// reply is shared, since afterwards it is passed around as const.
std::shared_ptr<Reply> make(QByteArray type, QByteArray body, int status = 200) {
    auto r = std::make_shared<Reply>();
    r->status = status;
    r->contentType = std::move(type);
    r->body = std::move(body);
    return r;
}

// The addresses that the file answers: these paths, and everything in these folders.
bool fileAddress(const QString& path) {
    // These match exactly. An address with a branch of its own in route() or statsRoute() must be
    // listed here as well, or it ends as a 404 before that branch is reached.
    static const QLatin1String paths[] = {
        QLatin1String("/"),           QLatin1String("/live"),        QLatin1String("/live/rundenzeiten.svg"),
        QLatin1String("/archiv.csv"), QLatin1String("/fahrer"),      QLatin1String("/fahrer.csv"),
        QLatin1String("/bahnen"),     QLatin1String("/bahnen.csv"),  QLatin1String("/api/live"),
        QLatin1String("/api/races"),  QLatin1String("/api/drivers"), QLatin1String("/api/tracks")};
    // The closing slash is part of each folder, so "/wertung/2024" passes while plain "/wertung"
    // does not. "/fahrer" and "/bahnen" pass only because they are also listed as paths.
    static const QLatin1String folders[] = {QLatin1String("/rennen/"),        QLatin1String("/fahrer/"),
                                            QLatin1String("/wertung/"),       QLatin1String("/bahnen/"),
                                            QLatin1String("/api/races/"),     QLatin1String("/api/drivers/"),
                                            QLatin1String("/api/standings/"), QLatin1String("/api/tracks/")};
    return std::any_of(std::begin(paths), std::end(paths), [&](QLatin1String p) { return path == p; }) ||
           std::any_of(std::begin(folders), std::end(folders),
                       [&](QLatin1String f) { return path.startsWith(f); });
}

// Decides the form of an error: JSON for addresses below "/api/", an HTML page for the rest.
bool isApi(const Request& r) {
    return r.path.startsWith(QLatin1String("/api/"));
}

// The race of a path, or RaceNotFound.
browser::RaceRow raceRow(qint32 id, LiveReader::Sources& s) {
    // The row is copied out, so the result does not depend on the lookup's optional. Several
    // callers drop it and call this for the exception alone.
    std::optional<browser::RaceRow> row = web::findRace(id, s.dataKorax);
    if (!row)
        throw RaceNotFound{};
    return *row;
}

// The race fields of the detail view as the command line fills them for a report.
browser::RaceDetail raceFields(qint32 id, LiveReader::Sources& s) {
    return web::reportFields(id, *s.parameters, s.dataKorax, s.koraxVers);
}

} // namespace

// Accepts only the one canonical spelling of a 32-bit number, so that a number has a single
// address. The year of a season is parsed with it too.
std::optional<qint32> parseRaceId(QStringView text) {
    QStringView digits = text;
    if (digits.startsWith(u'-'))
        digits = digits.mid(1);
    // The sign is not counted, and ten digits suffice for 2147483647. A leading zero is refused
    // unless it is the only digit: "0" passes, "007" does not.
    if (digits.isEmpty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == u'0'))
        return std::nullopt;
    // Only ASCII digits get through, so a plus sign, a space or a digit of another script is
    // refused before the conversion, which might accept some of them.
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    // Ten digits always fit in 64 bits, so the range can be checked on the converted number:
    // "2147483648" converts and is then refused, while "-2147483648" passes.
    const qint64 n = text.toLongLong(&ok);
    // "-0" would be a second spelling of 0 and is refused here, since the digit check above sees
    // only "0".
    if (!ok || n < INT32_MIN || n > INT32_MAX || (n == 0 && text.startsWith(u'-')))
        return std::nullopt;
    return qint32(n);
}

Site::Site(LiveReader& reader) : reader_(reader) {
    // A share page without links stands in until setShareLinks() is called, so sharePage_ is never
    // null.
    sharePage_ = make(kHtml, web::sharePage({}));
    // This page and the lane colours are set here and not changed afterwards in this file, which
    // is why route() hands them out without a lock. The colours are those of the parameters at
    // construction.
    livePage_ = make(kHtml, web::livePage());
    coloursCss_ = make("text/css; charset=utf-8", web::laneColoursCss(reader_.parameters().farbe));
}

void Site::setShareLinks(const QVector<web::ShareLink>& links) {
    // The page is rendered before the lock is taken, so requests for it wait only for the swap of
    // a pointer. A request that already holds the old page keeps it alive through its own shared
    // pointer.
    auto page = make(kHtml, web::sharePage(links));
    std::lock_guard lock(shareMutex_);
    sharePage_ = std::move(page);
}

std::shared_ptr<const Reply> Site::jsonError(int status, const QString& message) {
    return make(kJson, web::errorJson(message), status);
}

// For addresses that lead nowhere. A race, driver, track or year that is absent from the file is
// reported by an exception instead, because that is known only inside a maker.
std::shared_ptr<const Reply> Site::notFound(const Request& request) const {
    const QString message = QStringLiteral("Diese Seite gibt es nicht.");
    if (isApi(request))
        return jsonError(404, message);
    return make(kHtml, web::errorPage(u"Nicht gefunden", message), 404);
}

std::shared_ptr<const Reply> Site::unavailable(const Request& request, const LiveReader::State& state) const {
    // The state's own message is passed on, so the client learns why the file cannot be read.
    if (isApi(request))
        return jsonError(503, state.message);
    return make(kHtml, web::errorPage(u"Datenbank nicht lesbar", state.message), 503);
}

std::shared_ptr<const Reply> Site::reply(const Request& request) {
    // The state is held for the whole request, so availability, serial, version and live data all
    // come from the same snapshot even if the reader publishes a newer one meanwhile. The makers
    // refer to it by reference and rely on this.
    const std::shared_ptr<const LiveReader::State> state = reader_.state();
    std::shared_ptr<const Reply> r;
    try {
        // The exceptions caught below are thrown inside makers and travel through reader_.read()
        // and cached() to this point. What they carry becomes an ordinary reply, so r is set on
        // each path that goes on.
        r = route(request, *state);
    } catch (const NotFound& e) {
        r = isApi(request) ? jsonError(404, e.message)
                           : make(kHtml, web::errorPage(u"Nicht gefunden", e.message), 404);
    } catch (const RaceNotFound&) {
        const QString message = QStringLiteral("Dieses Rennen gibt es nicht.");
        r = isApi(request) ? jsonError(404, message)
                           : make(kHtml, web::errorPage(u"Nicht gefunden", message), 404);
    } catch (const base::DbError& e) {
        // The file changed under the read (the next state will show it) or cannot be read.
        const QString message =
            QStringLiteral("Die Datenbank kann gerade nicht gelesen werden: ") + e.message();
        r = isApi(request) ? jsonError(503, message)
                           : make(kHtml, web::errorPage(u"Datenbank nicht lesbar", message), 503);
    }
    // Only a successful, tagged answer can become a 304. Errors, the live page's frame, the lane
    // colours and the share page have no tag here and are sent in full.
    if (!r->etag.isEmpty() && r->status == 200 && !request.ifNoneMatch.isEmpty() &&
        matches(request.ifNoneMatch, r->etag)) {
        // A fresh reply is needed because r may be the kept one, shared with other requests. It
        // repeats the tag and has no body.
        auto notModified = make(r->contentType, {}, 304);
        notModified->etag = r->etag;
        return notModified;
    }
    return r;
}

// Returns the kept answer for the key or builds it. The key must contain everything the answer
// depends on besides the state: two different answers under one key would be mixed up.
std::shared_ptr<const Reply> Site::cached(const QString& key, const LiveReader::State& state,
                                          const std::function<std::shared_ptr<Reply>()>& build) {
    {
        std::lock_guard lock(cacheMutex_);
        // A new serial invalidates every kept answer at once, whatever its key. The byte count has
        // to be reset together with the table.
        if (cacheSerial_ != state.serial) {
            cache_.clear();
            cacheBytes_ = 0;
            cacheSerial_ = state.serial;
        }
        if (auto it = cache_.constFind(key); it != cache_.constEnd())
            return *it;
    }
    // The lock is released while building, since a maker can take long and others should still
    // find their answers. If it throws, neither the tag nor the insertion below is reached, so
    // errors raised in a maker are not kept.
    std::shared_ptr<Reply> r = build();
    // HTTP wants the quotes as part of the tag: version a1 becomes "a1" in quotes. Answers of one
    // state share the tag, which suffices because a client compares tags per address.
    r->etag = '"' + state.version.toLatin1() + '"';
    std::lock_guard lock(cacheMutex_);
    // The store may have moved to another state during the build. The answer then still goes to
    // its requester but is not kept, since it would be served as belonging to the other state.
    if (cacheSerial_ == state.serial && r->body.size() <= kMaxCachedBytes) {
        // There is no eviction of single entries: when the new answer does not fit, everything
        // goes. With 90 MiB held and 10 MiB arriving, the sum of 100 exceeds 96, so the store is
        // emptied and then holds 10.
        if (cache_.size() >= kMaxCached || cacheBytes_ + r->body.size() > kMaxCachedBytes) {
            cache_.clear();
            cacheBytes_ = 0;
        }
        cache_.insert(key, r);
        cacheBytes_ += r->body.size();
    }
    return r;
}

std::shared_ptr<const Reply> Site::route(const Request& request, const LiveReader::State& state) {
    const QString& path = request.path;
    // What needs no database.
    if (const auto a = web::asset(path)) {
        auto r = make(a->contentType, a->bytes);
        r->etag = "\"asset\"";
        return r;
    }
    if (path == QLatin1String("/farben.css"))
        return coloursCss_;
    if (path == QLatin1String("/teilen")) {
        // The pointer is copied under the lock because setShareLinks() may replace it at the same
        // time. The page itself is not changed after that.
        std::lock_guard lock(shareMutex_);
        return sharePage_;
    }
    // A new reply for each request, with an empty body and the stream flag set. It goes past
    // cached() and has no tag, so it never turns into a 304.
    if (path == QLatin1String("/api/events")) {
        auto r = make("text/event-stream", {});
        r->eventStream = true;
        return r;
    }

    // Everything else is the file's: known addresses only, then the file must be readable.
    if (!fileAddress(path))
        return notFound(request);
    // Tested after the address, so an unknown address is a 404 even while the file is unreadable.
    // Assets, lane colours, share page and events were answered above and work without the file.
    if (!state.available)
        return unavailable(request, state);

    // The frame needs nothing from the file, yet it comes after the check above, so an unreadable
    // file shows the error page here too.
    if (path == QLatin1String("/live"))
        return livePage_;
    if (path == QLatin1String("/api/live")) {
        // The JSON is already part of the state, so no read is needed. Capturing by reference
        // holds in all these makers because cached() calls them before it returns, if at all.
        return cached(QStringLiteral("live"), state, [&] { return make(kJson, state.liveJson); });
    }
    if (path == QLatin1String("/")) {
        web::ArchiveFilter filter{request.query.value(QStringLiteral("jahr")),
                                  request.query.value(QStringLiteral("bahn"))};
        // The null character keeps the two filter values apart. Without it, year "20" with track
        // "23" and year "2023" without a track would share one key.
        return cached(QStringLiteral("/?") + filter.year + QChar(0) + filter.track, state, [&] {
            return make(kHtml, reader_.read([&](LiveReader::Sources& s) {
                return web::archivePage(web::collectArchive(s.dataKorax), filter);
            }));
        });
    }
    if (path == QLatin1String("/archiv.csv")) {
        web::ArchiveFilter filter{request.query.value(QStringLiteral("jahr")),
                                  request.query.value(QStringLiteral("bahn"))};
        // The same filter as on the archive page, but under a key prefix of its own, since the
        // table is a different answer.
        return cached(QStringLiteral("archiv.csv?") + filter.year + QChar(0) + filter.track, state, [&] {
            auto r = make("text/csv; charset=utf-8", reader_.read([&](LiveReader::Sources& s) {
                return web::tableCsv(web::archiveTable(web::collectArchive(s.dataKorax), filter));
            }));
            r->attachmentName = "archiv.csv";
            return r;
        });
    }
    if (path == QLatin1String("/api/races")) {
        return cached(path, state, [&] {
            return make(kJson, reader_.read([](LiveReader::Sources& s) {
                return web::racesJson(web::collectArchive(s.dataKorax).races);
            }));
        });
    }
    if (path == QLatin1String("/live/rundenzeiten.svg")) {
        return cached(path, state, [&] {
            return make("image/svg+xml", reader_.read([&](LiveReader::Sources& s) {
                const live::LiveBoard board = live::liveBoard(s.dataKorax, s.dataKorax1, s.koraxVers);
                // The run starts with just the numbers from the board. If there is no race, no
                // heat or no matching run in the archive, it keeps them without laps and the chart
                // is still drawn, rather than answered with a 404.
                stats::Run run;
                run.heat = int(exporter::keyNumber(board.heat));
                run.run = int(exporter::keyNumber(board.run));
                const stats::LapRules rules = stats::LapRules::of(*s.parameters);
                if (board.race && !board.heat.isNull()) {
                    const auto a = archive(s, state.serial);
                    const int race = a->raceIndex(board.race->id);
                    // The index is negative when the archive does not hold the race that the board
                    // names.
                    if (race >= 0)
                        for (const stats::Run& r : stats::raceLaps(*a, s.dataKorax, race, rules).runs)
                            if (r.heat == run.heat && r.run == run.run)
                                run = r;
                }
                charts::ChartStyle style;
                style.laneColours = charts::ChartStyle::colours(*s.parameters);
                return charts::lapTimeChart(run, rules.anomalie, style).toUtf8();
            }));
        });
    }
    // Without ready segments the path is split after its leading slash: "/fahrer/X" gives "fahrer"
    // and "X".
    const QStringList segments = request.segments.isEmpty() ? path.mid(1).split(u'/') : request.segments;
    // Null means that the address is not one of the statistics'. Of the addresses let through
    // above, only those of single races remain then.
    if (auto r = statsRoute(segments, state))
        return r;
    // /rennen/{id}[/...] and /api/races/{id}[/laps]
    const bool api = path.startsWith(QLatin1String("/api/races/"));
    // Cuts off "/api/races/" with its 11 characters or "/rennen/" with its 8. From
    // "/rennen/12/runden.csv" the tail is "12/runden.csv", which splits into id 12 and the rest
    // "/runden.csv".
    const QStringView tail = QStringView(path).mid(api ? 11 : 8);
    const qsizetype slash = tail.indexOf(u'/');
    const std::optional<qint32> id = parseRaceId(slash < 0 ? tail : tail.left(slash));
    if (!id)
        return notFound(request);
    const QStringView rest = slash < 0 ? QStringView() : tail.mid(slash);
    // The prefix "api" keeps the two address families apart in one string: "/api/races/12" arrives
    // as "api", "/api/races/12/laps" as "api/laps", and "/rennen/12" as an empty rest.
    return raceRoute(request, state, *id, api ? (QStringLiteral("api") + rest.toString()) : rest.toString());
}

std::shared_ptr<const stats::Archive> Site::archive(LiveReader::Sources& s, quint64 serial) {
    // Held during the read as well, so a second caller waits and then receives the same archive
    // instead of reading it again.
    std::lock_guard lock(archiveMutex_);
    if (!archive_ || archiveSerial_ != serial) {
        // If the read throws, the old archive and its serial both stay, because the serial is set
        // only afterwards. A caller still using a replaced archive keeps it alive through its own
        // pointer.
        archive_ = std::make_shared<const stats::Archive>(stats::Archive::read(s.dataKorax, s.koraxVers));
        archiveSerial_ = serial;
    }
    return archive_;
}

// Answers the drivers, standings and tracks as page, JSON or CSV. It returns null for an address
// of another kind, but throws NotFound for an unknown one within its own areas.
std::shared_ptr<const Reply> Site::statsRoute(const QStringList& seg, const LiveReader::State& state) {
    const bool api = seg.value(0) == QLatin1String("api");
    // Without the "api" segment both families have the same shape: kind first, then a name or
    // year, then a file. value() gives an empty string where a segment is absent.
    const QStringList p = api ? seg.mid(1) : seg;
    const QString& kind = p.value(0);
    const web::Links links = web::Links::server();
    // A route with its key: the answer is kept per state of the file.
    const auto answer = [&](const QString& key, QByteArray type,
                            const std::function<QByteArray(LiveReader::Sources&, const stats::Archive&,
                                                           const stats::LapRules&)>& build) {
        return cached(QStringLiteral("stats:") + key, state, [&] {
            // Moving the type out is fine because cached() runs the maker at most once per call.
            // The archive is fetched inside read(), as it may have to be read from the sources.
            return make(std::move(type), reader_.read([&](LiveReader::Sources& s) {
                const auto a = archive(s, state.serial);
                return build(s, *a, stats::LapRules::of(*s.parameters));
            }));
        });
    };
    const auto csv = [&](const QString& key, const QByteArray& file,
                         const std::function<web::Table(LiveReader::Sources&, const stats::Archive&,
                                                        const stats::LapRules&)>& table) {
        auto r = answer(key, "text/csv; charset=utf-8", [&](auto& s, const auto& a, const auto& rules) {
            return web::tableCsv(table(s, a, rules));
        });
        // The answer from the store carries no file name and is shared as const, so the name goes
        // onto a copy. The copy keeps the tag, which lets a repeated download end in a 304.
        if (r->attachmentName.isEmpty()) {
            auto named = std::make_shared<Reply>(*r);
            named->attachmentName = file;
            return std::shared_ptr<const Reply>(named);
        }
        return r;
    };
    // Called inside the makers, because only the archive knows the names. The exception leaves
    // before anything is stored, so requests for unknown names do not fill the store.
    const auto driverOf = [](const stats::Archive& a, const QString& name) {
        const int d = a.driverIndex(name);
        if (d < 0)
            throw NotFound{QStringLiteral("Diesen Fahrer gibt es nicht.")};
        return d;
    };
    const auto trackOf = [](const stats::Archive& a, const QString& name) {
        const int t = a.trackIndex(name);
        if (t < 0)
            throw NotFound{QStringLiteral("Diese Bahn gibt es nicht.")};
        return t;
    };
    // The strict parser refuses "02024", so a season is not kept under several keys. It would let
    // negative numbers and 0 through, hence the extra check before the year is looked up among the
    // seasons.
    const auto yearOf = [](const stats::Archive& a, const QString& text) {
        const std::optional<qint32> y = parseRaceId(text);
        if (!y || *y <= 0 || !stats::seasons(a).contains(*y))
            throw NotFound{QStringLiteral("Für dieses Jahr gibt es keine Rennen.")};
        return int(*y);
    };
    const auto style = [](LiveReader::Sources& s) {
        charts::ChartStyle c;
        c.laneColours = charts::ChartStyle::colours(*s.parameters);
        return c;
    };
    const QString name = p.value(1);

    if (!api && seg.size() == 1 && kind == QLatin1String("fahrer.csv"))
        return csv(QStringLiteral("drivers.csv"), "fahrer.csv", [&](auto&, const auto& a, const auto&) {
            return web::driverListTable(a, stats::driverList(a), links);
        });
    // API and pages use different words for the same kind. The number of segments then decides:
    // one is the list, two a driver, three one of the driver's CSV tables.
    if ((api && kind == QLatin1String("drivers")) || (!api && kind == QLatin1String("fahrer"))) {
        if (p.size() == 1)
            return api ? answer(QStringLiteral("api:drivers"), kJson,
                                [](auto&, const auto& a, const auto&) {
                                    return stats::driverListJson(a, stats::driverList(a));
                                })
                       : answer(QStringLiteral("drivers"), kHtml, [&](auto&, const auto& a, const auto&) {
                             return web::driverListPage(a, stats::driverList(a), stats::seasons(a), links);
                         });
        if (p.size() == 2 && !name.isEmpty())
            return api ? answer(QStringLiteral("api:driver:") + name, kJson,
                                [&](auto& s, const auto& a, const auto& r) {
                                    return stats::driverPageJson(
                                        a, stats::driverPage(a, s.dataKorax, driverOf(a, name), r));
                                })
                       : answer(QStringLiteral("driver:") + name, kHtml,
                                [&](auto& s, const auto& a, const auto& r) {
                                    return web::driverPage(
                                        a, stats::driverPage(a, s.dataKorax, driverOf(a, name), r), style(s),
                                        links);
                                });
        if (!api && p.size() == 3 && p[2] == QLatin1String("rennen.csv"))
            return csv(QStringLiteral("driver.csv:") + name, "rennen.csv",
                       [&](auto& s, const auto& a, const auto& r) {
                           return web::driverRacesTable(
                               a, stats::driverPage(a, s.dataKorax, driverOf(a, name), r), links);
                       });
        if (!api && p.size() == 3 && p[2] == QLatin1String("bestzeiten.csv"))
            return csv(QStringLiteral("bests.csv:") + name, "bestzeiten.csv",
                       [&](auto& s, const auto& a, const auto& r) {
                           return web::personalBestsTable(
                               a, stats::driverPage(a, s.dataKorax, driverOf(a, name), r), links);
                       });
        // Thrown rather than returning null, since route() would otherwise go on and try to read
        // the address as that of a race. An empty name, as in "/fahrer/", ends here too.
        throw NotFound{QStringLiteral("Diese Seite gibt es nicht.")};
    }
    if ((api && kind == QLatin1String("standings")) || (!api && kind == QLatin1String("wertung"))) {
        // The page, the JSON and the CSV all score through this one function, so they agree. The
        // season rules are read without a lock and are not part of the key, so they have to be set
        // before requests arrive.
        const auto table = [&](LiveReader::Sources& s, const stats::Archive& a, const stats::LapRules& r) {
            return stats::standings(a, s.dataKorax, yearOf(a, name), seasonRules_, r);
        };
        if (p.size() == 2 && api)
            return answer(QStringLiteral("api:standings:") + name, kJson,
                          [&](auto& s, const auto& a, const auto& r) {
                              return stats::standingsJson(a, table(s, a, r));
                          });
        if (p.size() == 2)
            return answer(QStringLiteral("standings:") + name, kHtml,
                          [&](auto& s, const auto& a, const auto& r) {
                              return web::standingsPage(a, table(s, a, r), stats::seasons(a), links);
                          });
        if (p.size() == 3 && !api && p[2] == QLatin1String("wertung.csv"))
            return csv(QStringLiteral("standings.csv:") + name, "wertung.csv",
                       [&](auto& s, const auto& a, const auto& r) {
                           return web::standingsTable(a, table(s, a, r), links);
                       });
        throw NotFound{QStringLiteral("Diese Seite gibt es nicht.")};
    }
    if (!api && seg.size() == 1 && kind == QLatin1String("bahnen.csv"))
        return csv(QStringLiteral("tracks.csv"), "bahnen.csv", [&](auto&, const auto& a, const auto&) {
            return web::trackListTable(a, stats::trackList(a), links);
        });
    if ((api && kind == QLatin1String("tracks")) || (!api && kind == QLatin1String("bahnen"))) {
        if (p.size() == 1)
            return api ? answer(QStringLiteral("api:tracks"), kJson,
                                [](auto&, const auto& a, const auto&) {
                                    return stats::trackListJson(a, stats::trackList(a));
                                })
                       : answer(QStringLiteral("tracks"), kHtml, [&](auto&, const auto& a, const auto&) {
                             return web::trackListPage(a, stats::trackList(a), links);
                         });
        // Shared by the track's page, JSON and CSV files. It runs inside their makers, where
        // trackOf() can look the name up in the archive.
        const auto track = [&](LiveReader::Sources& s, const stats::Archive& a, const stats::LapRules& r) {
            return stats::trackPage(a, s.dataKorax, trackOf(a, name), r);
        };
        if (p.size() == 2 && !name.isEmpty())
            return api ? answer(QStringLiteral("api:track:") + name, kJson,
                                [&](auto& s, const auto& a, const auto& r) {
                                    return stats::trackPageJson(a, track(s, a, r));
                                })
                       : answer(QStringLiteral("track:") + name, kHtml,
                                [&](auto& s, const auto& a, const auto& r) {
                                    return web::trackPage(a, track(s, a, r), links);
                                });
        if (p.size() == 3 && !api && p[2] == QLatin1String("spuren.csv"))
            return csv(QStringLiteral("lanes.csv:") + name, "spuren.csv",
                       [&](auto& s, const auto& a, const auto& r) {
                           return web::trackLanesTable(a, track(s, a, r), links);
                       });
        if (p.size() == 3 && !api && p[2] == QLatin1String("rekorde.csv"))
            return csv(QStringLiteral("records.csv:") + name, "rekorde.csv",
                       [&](auto& s, const auto& a, const auto& r) {
                           return web::recordHistoryTable(a, track(s, a, r), links);
                       });
        throw NotFound{QStringLiteral("Diese Seite gibt es nicht.")};
    }
    // Not a statistics address: route() goes on with the races.
    return nullptr;
}

// Answers everything below one race. The rest tells which form is wanted, and whether the race
// exists is found out only inside the makers.
std::shared_ptr<const Reply> Site::raceRoute(const Request& request, const LiveReader::State& state,
                                             qint32 id, QStringView rest) {
    const QString n = QString::number(id);
    if (rest.isEmpty()) {
        return cached(QStringLiteral("race:") + n, state, [&] {
            return make(kHtml, reader_.read([&](LiveReader::Sources& s) {
                const auto d = web::collectRace(id, *s.parameters, s.dataKorax, s.dataKorax1, s.koraxVers);
                if (!d)
                    throw RaceNotFound{};
                // The runs listed here name the chart images in the page. The .svg branch below
                // goes through the same list to recognise those names, so both have to use
                // raceRuns().
                const QString chartsHtml =
                    web::raceCharts(id, web::raceRuns(d->stints), web::Links::server());
                return web::racePage(*d, web::Links::server(), chartsHtml);
            }));
        });
    }
    if (rest == u"api") {
        return cached(QStringLiteral("api:") + n, state, [&] {
            return make(kJson, reader_.read([&](LiveReader::Sources& s) {
                const auto d = web::collectRace(id, *s.parameters, s.dataKorax, s.dataKorax1, s.koraxVers);
                if (!d)
                    throw RaceNotFound{};
                return web::raceJson(*d);
            }));
        });
    }
    if (rest == u"api/laps") {
        qint64 after = 0;
        if (request.query.contains(QStringLiteral("after"))) {
            const QString a = request.query.value(QStringLiteral("after"));
            // At most 18 ASCII digits: the largest such number lies below the limit of 64 bits, so
            // the conversion cannot overflow. An empty value, a sign or a letter gives a 400,
            // while a missing parameter means 0.
            bool ok = !a.isEmpty() && a.size() <= 18 && std::all_of(a.begin(), a.end(), [](QChar c) {
                return c.isDigit() && c.unicode() < 128;
            });
            after = ok ? a.toLongLong(&ok) : 0;
            if (!ok)
                return jsonError(400, QStringLiteral("„after“ muss eine ganze Zahl ab 0 sein."));
        }
        // The key uses the converted number, so "7" and "007" share one kept answer.
        return cached(QStringLiteral("laps:") + n + u':' + QString::number(after), state, [&] {
            return make(kJson, reader_.read([&](LiveReader::Sources& s) {
                // Called only for its exception: an id that the file does not hold becomes a 404
                // before any laps are read.
                raceRow(id, s);
                return web::lapsJson(exporter::raceLaps(s.dataKorax, race::keyValue(s.koraxVers, id)),
                                     qsizetype(after));
            }));
        });
    }
    if (rest == u"/runden.csv") {
        return cached(QStringLiteral("csv:") + n, state, [&] {
            auto r = make("text/csv; charset=utf-8", reader_.read([&](LiveReader::Sources& s) {
                raceRow(id, s);
                return web::lapsCsv(
                    exporter::lapsInOrder(s.dataKorax, s.dataKorax1, race::keyValue(s.koraxVers, id)));
            }));
            r->attachmentName = "runden-" + n.toLatin1() + ".csv";
            return r;
        });
    }
    // The race page's charts, each an image of its own: made only when it is shown.
    if (rest.endsWith(u".svg")) {
        // The name goes into the key unchecked, but an unknown one throws inside the maker, so
        // only charts that exist are kept.
        const QString file = rest.mid(1).toString();
        return cached(QStringLiteral("chart:") + n + u':' + file, state, [&] {
            return make("image/svg+xml", reader_.read([&](LiveReader::Sources& s) {
                const auto a = archive(s, state.serial);
                const int race = a->raceIndex(id);
                if (race < 0)
                    throw RaceNotFound{};
                const stats::LapRules rules = stats::LapRules::of(*s.parameters);
                charts::ChartStyle style;
                style.laneColours = charts::ChartStyle::colours(*s.parameters);
                const stats::RaceLaps laps = stats::raceLaps(*a, s.dataKorax, race, rules);
                // The box chart covers the whole race and needs only its laps, so it is answered
                // before the costlier collecting of the race's details, which supplies the runs.
                if (file == web::kBoxesFile)
                    return charts::lapBoxChart(laps, style).toUtf8();
                const auto d = web::collectRace(id, *s.parameters, s.dataKorax, s.dataKorax1, s.koraxVers);
                if (!d)
                    throw RaceNotFound{};
                // The requested name is not taken apart. Instead the two file names of each run
                // are formed and compared, so the naming rule stays in one place.
                for (const web::RunKey& run : web::raceRuns(d->stints)) {
                    if (file == web::lapTimesFile(run))
                        return charts::lapTimeChart(web::runOf(laps, run), rules.anomalie, style).toUtf8();
                    if (file == web::gapsFile(run))
                        return charts::gapChart(web::runOf(laps, run), style).toUtf8();
                }
                throw NotFound{QStringLiteral("Dieses Diagramm gibt es nicht.")};
            }));
        });
    }
    // The race page's tables as CSV.
    for (const auto& [file, table] : {std::pair{u"/wertung.csv", &web::resultsTable},
                                      std::pair{u"/qualifikation.csv", &web::qualificationTable},
                                      std::pair{u"/schnellste.csv", &web::fastestLapsTable},
                                      std::pair{u"/stints.csv", &web::stintsTable}}) {
        // The loop only looks for the matching table. With no match it runs out and the addresses
        // below are tried.
        if (rest != file)
            continue;
        // The file name with its slash is part of the key, so the four tables of a race are kept
        // apart. They share one signature, which lets a single list hold their functions.
        return cached(QStringLiteral("table:") + n + QStringView(file).toString(), state,
                      [&, table = table, file = file] {
                          auto r = make("text/csv; charset=utf-8", reader_.read([&](LiveReader::Sources& s) {
                              const auto d =
                                  web::collectRace(id, *s.parameters, s.dataKorax, s.dataKorax1, s.koraxVers);
                              if (!d)
                                  throw RaceNotFound{};
                              return web::tableCsv(table(*d));
                          }));
                          // Without the leading slash the address is the download's name:
                          // "/wertung.csv" is saved as "wertung.csv".
                          r->attachmentName = QStringView(file).mid(1).toLatin1();
                          return r;
                      });
    }
    if (rest == u"/bericht.htm") {
        return cached(QStringLiteral("report:") + n, state, [&] {
            // The charset differs from that of the other pages and must agree with the bytes that
            // renderReport() returns. The same goes for the lap file below.
            auto r = make("text/html; charset=windows-1252", reader_.read([&](LiveReader::Sources& s) {
                raceRow(id, s);
                const report::ReportInputs in = report::reportInputs(
                    *s.parameters, raceFields(id, s), id, s.koraxVers, text::systemDecimalSeparator());
                return report::renderReport(in, s.dataKorax, s.dataKorax1);
            }));
            // Set for the report alone among these answers, and before the reply is stored, so
            // kept copies carry it too.
            r->inlineStyles = true;
            return r;
        });
    }
    if (rest == u"/Korax2Web.srt") {
        return cached(QStringLiteral("srt:") + n, state, [&] {
            auto r = make("text/plain; charset=windows-1252", reader_.read([&](LiveReader::Sources& s) {
                raceRow(id, s);
                const exporter::LapFileInputs in = exporter::lapFileInputs(
                    raceFields(id, s), s.parameters->ordner, id, s.koraxVers, text::systemDecimalSeparator());
                return exporter::renderLapFile(in, s.dataKorax, s.dataKorax1);
            }));
            r->attachmentName = "Korax2Web.srt";
            return r;
        });
    }
    // The race number was well formed but what follows it is unknown, as in "/rennen/12/x". This
    // is answered without reading the file, so it says nothing about whether the race exists.
    return notFound(request);
}

} // namespace korax::server
