#include "server/site.h"

#include "db/database.h"
#include "race/schema.h"
#include "jet/db_error.h"
#include "export/lap_file.h"
#include "export/lap_rows.h"
#include "text/number_format.h"
#include "report/report.h"
#include "web/api_json.h"
#include "web/assets.h"
#include "web/html_page.h"

namespace korax::server {

namespace {

const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kJson = "application/json; charset=utf-8";

// A lookup of a race the file does not hold.
struct RaceNotFound {};

// More kept answers than this (queries of the archive's filter, laps after every N) start the
// store afresh.
constexpr int kMaxCached = 512;
// Nor more bytes than this: a season's lap files would otherwise pile up. A larger answer is
// made for each request.
constexpr qsizetype kMaxCachedBytes = 96 * 1024 * 1024;

// If-None-Match: one tag, a list of them, weak ones ("W/") or "*".
bool matches(const QByteArray& ifNoneMatch, const QByteArray& etag) {
    for (QByteArray tag : ifNoneMatch.split(',')) {
        tag = tag.trimmed();
        if (tag.startsWith("W/"))
            tag = tag.mid(2);
        if (tag == etag || tag == "*")
            return true;
    }
    return false;
}

std::shared_ptr<Reply> make(QByteArray type, QByteArray body, int status = 200) {
    auto r = std::make_shared<Reply>();
    r->status = status;
    r->contentType = std::move(type);
    r->body = std::move(body);
    return r;
}

bool isApi(const Request& r) {
    return r.path.startsWith(QLatin1String("/api/"));
}

// The race of a path, or RaceNotFound.
browser::RaceRow raceRow(qint32 id, LiveReader::Sources& s) {
    std::optional<browser::RaceRow> row = web::findRace(id, s.dataKorax);
    if (!row)
        throw RaceNotFound{};
    return *row;
}

// The race fields of the detail view as the command line fills them for a report.
browser::RaceDetail raceFields(qint32 id, LiveReader::Sources& s) {
    browser::RaceDetail d;
    browser::DetailInputs in;
    in.raceId = id;
    in.koraxVers = s.koraxVers;
    in.txtSpuren = s.parameters->spuren;
    in.decimalSeparator = report::systemDecimalSeparator();
    browser::fillRaceFields(d, in, s.dataKorax);
    return d;
}

} // namespace

std::optional<qint32> parseRaceId(QStringView text) {
    QStringView digits = text;
    if (digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == u'0'))
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > INT32_MAX || (n == 0 && text.startsWith(u'-')))
        return std::nullopt;
    return qint32(n);
}

Site::Site(LiveReader& reader) : reader_(reader) {
    sharePage_ = make(kHtml, web::sharePage({}));
    livePage_ = make(kHtml, web::livePage());
    coloursCss_ = make("text/css; charset=utf-8", web::laneColoursCss(reader_.parameters().farbe));
}

void Site::setShareLinks(const QVector<web::ShareLink>& links) {
    auto page = make(kHtml, web::sharePage(links));
    std::lock_guard lock(shareMutex_);
    sharePage_ = std::move(page);
}

std::shared_ptr<const Reply> Site::jsonError(int status, const QString& message) {
    return make(kJson, web::errorJson(message), status);
}

std::shared_ptr<const Reply> Site::notFound(const Request& request) const {
    const QString message = QStringLiteral("Diese Seite gibt es nicht.");
    if (isApi(request))
        return jsonError(404, message);
    return make(kHtml, web::errorPage(u"Nicht gefunden", message), 404);
}

std::shared_ptr<const Reply> Site::unavailable(const Request& request, const LiveReader::State& state) const {
    if (isApi(request))
        return jsonError(503, state.message);
    return make(kHtml, web::errorPage(u"Datenbank nicht lesbar", state.message), 503);
}

std::shared_ptr<const Reply> Site::reply(const Request& request) {
    const std::shared_ptr<const LiveReader::State> state = reader_.state();
    std::shared_ptr<const Reply> r;
    try {
        r = route(request, *state);
    } catch (const RaceNotFound&) {
        const QString message = QStringLiteral("Dieses Rennen gibt es nicht.");
        r = isApi(request) ? jsonError(404, message) : make(kHtml, web::errorPage(u"Nicht gefunden", message), 404);
    } catch (const db::DbError& e) {
        // The file changed under the read (the next state will show it) or cannot be read.
        const QString message = QStringLiteral("Die Datenbank kann gerade nicht gelesen werden: ") + e.message();
        r = isApi(request) ? jsonError(503, message)
                           : make(kHtml, web::errorPage(u"Datenbank nicht lesbar", message), 503);
    }
    if (!r->etag.isEmpty() && r->status == 200 && !request.ifNoneMatch.isEmpty() &&
        matches(request.ifNoneMatch, r->etag)) {
        auto notModified = make(r->contentType, {}, 304);
        notModified->etag = r->etag;
        return notModified;
    }
    return r;
}

std::shared_ptr<const Reply> Site::cached(const QString& key, const LiveReader::State& state,
                                          const std::function<std::shared_ptr<Reply>()>& build) {
    {
        std::lock_guard lock(cacheMutex_);
        if (cacheSerial_ != state.serial) {
            cache_.clear();
            cacheBytes_ = 0;
            cacheSerial_ = state.serial;
        }
        if (auto it = cache_.constFind(key); it != cache_.constEnd())
            return *it;
    }
    std::shared_ptr<Reply> r = build();
    r->etag = '"' + state.version.toLatin1() + '"';
    std::lock_guard lock(cacheMutex_);
    if (cacheSerial_ == state.serial && r->body.size() <= kMaxCachedBytes) {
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
        std::lock_guard lock(shareMutex_);
        return sharePage_;
    }
    if (path == QLatin1String("/api/events")) {
        auto r = make("text/event-stream", {});
        r->eventStream = true;
        return r;
    }

    // Everything else is the file's: known addresses only, then the file must be readable.
    const bool known = path == QLatin1String("/") || path == QLatin1String("/live") ||
                       path == QLatin1String("/api/live") || path == QLatin1String("/api/races") ||
                       path.startsWith(QLatin1String("/rennen/")) || path.startsWith(QLatin1String("/api/races/"));
    if (!known)
        return notFound(request);
    if (!state.available)
        return unavailable(request, state);

    if (path == QLatin1String("/live"))
        return livePage_;
    if (path == QLatin1String("/api/live")) {
        return cached(QStringLiteral("live"), state, [&] { return make(kJson, state.liveJson); });
    }
    if (path == QLatin1String("/")) {
        web::ArchiveFilter filter{request.query.value(QStringLiteral("jahr")),
                                  request.query.value(QStringLiteral("bahn"))};
        return cached(QStringLiteral("/?") + filter.year + QChar(0) + filter.track, state, [&] {
            return make(kHtml, reader_.read([&](LiveReader::Sources& s) {
                return web::archivePage(web::collectArchive(s.dataKorax), filter);
            }));
        });
    }
    if (path == QLatin1String("/api/races")) {
        return cached(path, state, [&] {
            return make(kJson, reader_.read([](LiveReader::Sources& s) {
                return web::racesJson(web::collectArchive(s.dataKorax).races);
            }));
        });
    }
    // /rennen/{id}[/...] and /api/races/{id}[/laps]
    const bool api = path.startsWith(QLatin1String("/api/races/"));
    const QStringView tail = QStringView(path).mid(api ? 11 : 8);
    const qsizetype slash = tail.indexOf(u'/');
    const std::optional<qint32> id = parseRaceId(slash < 0 ? tail : tail.left(slash));
    if (!id)
        return notFound(request);
    const QStringView rest = slash < 0 ? QStringView() : tail.mid(slash);
    return raceRoute(request, state, *id, api ? (QStringLiteral("api") + rest.toString()) : rest.toString());
}

std::shared_ptr<const Reply> Site::raceRoute(const Request& request, const LiveReader::State& state, qint32 id,
                                             QStringView rest) {
    const QString n = QString::number(id);
    if (rest.isEmpty()) {
        return cached(QStringLiteral("race:") + n, state, [&] {
            return make(kHtml, reader_.read([&](LiveReader::Sources& s) {
                const auto d = web::collectRace(id, *s.parameters, s.dataKorax, s.dataKorax1, s.koraxVers);
                if (!d)
                    throw RaceNotFound{};
                return web::racePage(*d);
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
            bool ok = !a.isEmpty() && a.size() <= 18 && std::all_of(a.begin(), a.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
            after = ok ? a.toLongLong(&ok) : 0;
            if (!ok)
                return jsonError(400, QStringLiteral("„after“ muss eine ganze Zahl ab 0 sein."));
        }
        return cached(QStringLiteral("laps:") + n + u':' + QString::number(after), state, [&] {
            return make(kJson, reader_.read([&](LiveReader::Sources& s) {
                raceRow(id, s);
                return web::lapsJson(exporter::raceLaps(s.dataKorax, db::keyValue(s.koraxVers, id)), qsizetype(after));
            }));
        });
    }
    if (rest == u"/runden.csv") {
        return cached(QStringLiteral("csv:") + n, state, [&] {
            auto r = make("text/csv; charset=utf-8", reader_.read([&](LiveReader::Sources& s) {
                raceRow(id, s);
                return web::lapsCsv(exporter::lapsInOrder(s.dataKorax, s.dataKorax1, db::keyValue(s.koraxVers, id)));
            }));
            r->attachmentName = "runden-" + n.toLatin1() + ".csv";
            return r;
        });
    }
    if (rest == u"/bericht.htm") {
        return cached(QStringLiteral("report:") + n, state, [&] {
            auto r = make("text/html; charset=windows-1252", reader_.read([&](LiveReader::Sources& s) {
                raceRow(id, s);
                const report::ReportInputs in = report::reportInputs(*s.parameters, raceFields(id, s), id, s.koraxVers,
                                                                     report::systemDecimalSeparator());
                return report::renderReport(in, s.dataKorax, s.dataKorax1);
            }));
            r->inlineStyles = true;
            return r;
        });
    }
    if (rest == u"/Korax2Web.srt") {
        return cached(QStringLiteral("srt:") + n, state, [&] {
            auto r = make("text/plain; charset=windows-1252", reader_.read([&](LiveReader::Sources& s) {
                raceRow(id, s);
                const exporter::LapFileInputs in = exporter::lapFileInputs(
                    raceFields(id, s), s.parameters->ordner, id, s.koraxVers, report::systemDecimalSeparator());
                return exporter::renderLapFile(in, s.dataKorax, s.dataKorax1);
            }));
            r->attachmentName = "Korax2Web.srt";
            return r;
        });
    }
    return notFound(request);
}

} // namespace korax::server
