#include "server/routes.h"

#include "base/db_error.h"
#include "charts/race_charts.h"
#include "db/database.h"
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
#include "web/html_page.h"
#include "web/stats_pages.h"

#include <algorithm>
#include <iterator>

namespace korax::server {

namespace {

const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kJson = "application/json; charset=utf-8";

// A page that says the file cannot be read now reloads itself this often, and so comes back
// by itself once the file is back.
constexpr int kReloadSeconds = 5;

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

// The pages made before the file is read know the settings alone.
class SettingsInputs final : public web::PageInputs {
public:
    explicit SettingsInputs(const session::Parameters& parameters) : parameters_(parameters) {}
    const session::Parameters& parameters() override { return parameters_; }
    const stats::SeasonRules& season() override { throw std::logic_error("no file"); }
    race::RaceFile& file() override { throw std::logic_error("no file"); }
    const stats::Archive& archive() override { throw std::logic_error("no file"); }
    const web::ArchiveData& archiveList() override { throw std::logic_error("no file"); }
    bool hasRace(qint32) override { throw std::logic_error("no file"); }
    const stats::LapFigures& figures(const std::vector<char>&) override { throw std::logic_error("no file"); }
    const stats::CleanLaps& cleanLaps(const std::vector<char>&) override {
        throw std::logic_error("no file");
    }
    std::shared_ptr<const void> shared(int, const std::function<std::shared_ptr<const void>()>&) override {
        throw std::logic_error("no file");
    }

private:
    const session::Parameters& parameters_;
};

// The key of a kept answer: the entry and every value of its address, each led by its length,
// so that no text a name may hold (a NUL, a digit) makes two addresses one key.
QString cacheKey(const web::PageMatch& m) {
    const web::PageKey& k = m.key;
    // Every spelling that finds the same driver or track is one kept answer.
    const QString name = stats::Archive::nameKey(k.name).isEmpty() ? k.name : stats::Archive::nameKey(k.name);
    QString key;
    for (const QString& part : std::initializer_list<QString>{
             m.page->pattern, QString::number(k.race), name, k.year, k.file, k.filter.year, k.filter.track,
             QString::number(k.after), QString::number(int(k.spreadsheet))})
        key += QString::number(part.size()) + u':' + part;
    return key;
}

// "after" of the laps: digits only, at most 18 of them; absent is 0.
std::optional<qint64> lapsAfter(const Request& request) {
    if (!request.query.contains(QStringLiteral("after")))
        return 0;
    const QString a = request.query.value(QStringLiteral("after"));
    bool ok = !a.isEmpty() && a.size() <= 18 &&
              std::all_of(a.begin(), a.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    const qint64 after = ok ? a.toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(after) : std::nullopt;
}

// Where the items of the JSON list under "laps" begin: the first at its "{", each later one at
// the comma before it. Strings are skipped whole, so a name with brackets in it counts as text.
QVector<qsizetype> listItemStarts(const QByteArray& json) {
    QVector<qsizetype> starts;
    const qsizetype open = json.indexOf("\"laps\":[");
    if (open < 0)
        return starts;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = open + 8; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (depth++ == 0 && starts.isEmpty())
                starts.push_back(i);
        } else if (c == '}' || c == ']') {
            if (--depth < 0)
                break;
        } else if (c == ',' && depth == 0) {
            starts.push_back(i);
        }
    }
    return starts;
}

// The answer of a JSON list without its first `after` items, cut from the whole one.
std::shared_ptr<const Reply> listAfter(const Reply& all, qint64 after) {
    auto r = std::make_shared<Reply>(all);
    r->itemStarts.clear();
    const QVector<qsizetype>& starts = all.itemStarts;
    const qsizetype listEnd = all.body.size() - 2; // before "]}"
    const qsizetype open = starts.isEmpty() ? listEnd : starts.front();
    r->body = all.body.left(open);
    if (after < starts.size()) {
        const qsizetype from = starts[after] + (after > 0 ? 1 : 0); // past its comma
        r->body += QByteArrayView(all.body).sliced(from);
    } else {
        r->body += QByteArrayView(all.body).sliced(listEnd);
    }
    return r;
}

} // namespace

// A request's inputs, read through the reader's data sources: each computation made for this
// request alone (the answers are kept above it), the archive once per state of the file.
class Routes::ReadInputs final : public web::PageInputs {
public:
    ReadInputs(Routes& routes, LiveReader::Sources& s, quint64 serial)
        : routes_(routes), s_(s), serial_(serial) {}
    const session::Parameters& parameters() override { return *s_.parameters; }
    const stats::SeasonRules& season() override { return routes_.seasonRules_; }
    race::RaceFile& file() override { return s_; }
    const stats::Archive& archive() override {
        if (!archive_)
            archive_ = routes_.archive(s_, serial_);
        return *archive_;
    }
    const web::ArchiveData& archiveList() override {
        if (!list_)
            list_.emplace(web::collectArchive(s_.dataKorax));
        return *list_;
    }
    bool hasRace(qint32 id) override { return web::findRace(id, s_.dataKorax).has_value(); }
    const stats::LapFigures& figures(const std::vector<char>& races) override {
        figures_.emplace(stats::LapFigures::of(archive(), cleanLaps(races)));
        return *figures_;
    }
    const stats::CleanLaps& cleanLaps(const std::vector<char>& races) override {
        clean_.emplace(
            stats::CleanLaps::read(archive(), s_.dataKorax, stats::LapRules::of(parameters()), races));
        return *clean_;
    }
    std::shared_ptr<const void> shared(int slot,
                                       const std::function<std::shared_ptr<const void>()>& make) override {
        std::shared_ptr<const void>& held = held_[slot];
        if (!held)
            held = make();
        return held;
    }

private:
    Routes& routes_;
    LiveReader::Sources& s_;
    quint64 serial_;
    std::shared_ptr<const stats::Archive> archive_;
    std::optional<web::ArchiveData> list_;
    std::optional<stats::CleanLaps> clean_;
    std::optional<stats::LapFigures> figures_;
    QHash<int, std::shared_ptr<const void>> held_;
};

Routes::Routes(LiveReader& reader) : reader_(reader), answers_(reader) {
    sharePage_ = make(kHtml, web::sharePage({}));
    SettingsInputs settings(reader_.parameters());
    for (const web::Page& page : web::pageCatalogue())
        if (page.inputs == web::Inputs::Settings || page.inputs == web::Inputs::Frame)
            madeOnce_.insert(&page, make(page.contentType, page.make(settings, {})));
}

void Routes::setShareLinks(const QVector<web::ShareLink>& links) {
    auto page = make(kHtml, web::sharePage(links));
    // The board shows the code of its own address in a corner.
    const auto board = std::find_if(links.begin(), links.end(), [](const web::ShareLink& l) {
        return l.url.endsWith(QLatin1String("/live"));
    });
    auto live = make(kHtml, web::livePage(board != links.end() ? &*board : nullptr));
    std::lock_guard lock(shareMutex_);
    sharePage_ = std::move(page);
    livePage_ = std::move(live);
}

std::shared_ptr<const Reply> Routes::jsonError(int status, const QString& message) {
    return make(kJson, web::errorJson(message), status);
}

std::shared_ptr<const Reply> Routes::errorFor(bool api, int status, const QString& message) {
    if (api)
        return jsonError(status, message);
    return make(kHtml, web::errorPage(u"Fehler", message), status);
}

std::shared_ptr<const Reply> Routes::notFound(const Request& request) const {
    const QString message = QStringLiteral("Diese Seite gibt es nicht.");
    if (isApi(request))
        return jsonError(404, message);
    return make(kHtml, web::errorPage(u"Nicht gefunden", message), 404);
}

std::shared_ptr<const Reply> Routes::unavailable(const Request& request,
                                                 const LiveReader::State& state) const {
    if (isApi(request))
        return jsonError(503, state.message);
    return make(kHtml, web::errorPage(u"Datenbank nicht lesbar", state.message, kReloadSeconds), 503);
}

Routes::Answer Routes::reply(const Request& request, const std::shared_ptr<AnswerCache::Making>& made) {
    const std::shared_ptr<const LiveReader::State> state = made ? made->state : reader_.state();
    const AnswerCache::Handed handed(made.get());
    std::shared_ptr<const Reply> r;
    try {
        r = route(request, *state);
    } catch (const NotKept& k) {
        // Made on the pool, with the same route on the same state; the request is asked again.
        auto making =
            answers_.ask(k.key, state, request.client, [this, request, state] { route(request, *state); });
        if (making)
            return {nullptr, std::move(making)};
        auto busy = std::make_shared<Reply>(
            *errorFor(isApi(request), 503, QStringLiteral("Zu viele Anfragen auf einmal.")));
        busy->retryAfter = 1;
        r = std::move(busy);
    } catch (const web::PageNotFound& e) {
        r = isApi(request) ? jsonError(404, e.message)
                           : make(kHtml, web::errorPage(u"Nicht gefunden", e.message), 404);
    } catch (const base::DbError& e) {
        // The file changed under the read (the next state will show it) or cannot be read.
        const QString message = QStringLiteral("Die Datenbank kann gerade nicht gelesen werden: ") +
                                reader_.forPublic(e.message());
        r = isApi(request)
                ? jsonError(503, message)
                : make(kHtml, web::errorPage(u"Datenbank nicht lesbar", message, kReloadSeconds), 503);
    }
    if (!r->etag.isEmpty() && r->status == 200 && !request.ifNoneMatch.isEmpty() &&
        matches(request.ifNoneMatch, r->etag)) {
        // With the headers of the 200 it stands for.
        auto notModified = std::make_shared<Reply>(*r);
        notModified->status = 304;
        notModified->body.clear();
        notModified->itemStarts.clear();
        return {std::move(notModified), nullptr};
    }
    return {std::move(r), nullptr};
}

std::shared_ptr<const Reply> Routes::cached(const QString& key, const LiveReader::State& state,
                                            const std::function<std::shared_ptr<Reply>()>& build) {
    return answers_.get(key, state, build);
}

std::shared_ptr<const Reply> Routes::route(const Request& request, const LiveReader::State& state) {
    const QStringList segments =
        request.segments.isEmpty() ? request.path.mid(1).split(u'/') : request.segments;
    std::optional<web::PageMatch> match = web::matchPage(segments);
    if (!match)
        return notFound(request);
    if (auto r = withoutFile(*match, request))
        return r;
    // Everything else is the file's: it must be readable.
    if (!state.available)
        return unavailable(request, state);
    if (match->page->inputs == web::Inputs::Frame) {
        std::lock_guard lock(shareMutex_);
        if (livePage_)
            return livePage_;
    }
    if (const auto once = madeOnce_.constFind(match->page); once != madeOnce_.constEnd())
        return *once;
    if (!match->page->make) { // the live state, as the reader made it: at once, never behind a making
        auto r = make(kJson, state.liveJson);
        r->etag = '"' + state.version.toLatin1() + '"';
        return r;
    }
    return made(std::move(*match), request, state);
}

std::shared_ptr<const Reply> Routes::withoutFile(const web::PageMatch& match, const Request& request) {
    const web::Page& page = *match.page;
    if (page.inputs == web::Inputs::Asset) {
        const std::optional<web::Asset> a = web::asset(request.path);
        auto r = make(a->contentType, a->bytes);
        r->etag = "\"asset\"";
        return r;
    }
    if (page.inputs == web::Inputs::Settings)
        return madeOnce_.value(&page);
    if (page.inputs != web::Inputs::Server)
        return nullptr;
    if (page.contentType == "text/event-stream") {
        auto r = make(page.contentType, {});
        r->eventStream = true;
        return r;
    }
    std::lock_guard lock(shareMutex_);
    return sharePage_;
}

std::shared_ptr<const Reply> Routes::made(web::PageMatch match, const Request& request,
                                          const LiveReader::State& state) {
    const web::Page& page = *match.page;
    web::PageKey& key = match.key;
    if (page.query == web::Query::Filter)
        key.filter = {request.query.value(QStringLiteral("jahr")),
                      request.query.value(QStringLiteral("bahn"))};
    if (web::hasSpreadsheetForm(page) && request.query.contains(QStringLiteral("format"))) {
        if (request.query.value(QStringLiteral("format")) != QLatin1String("excel"))
            return jsonError(400, QStringLiteral("„format“ kennt nur „excel“."));
        key.spreadsheet = true;
    }
    qint64 after = 0;
    if (page.query == web::Query::After) {
        const std::optional<qint64> asked = lapsAfter(request);
        if (!asked)
            return jsonError(400, QStringLiteral("„after“ muss eine ganze Zahl ab 0 sein."));
        after = *asked; // every count is cut from the whole list of the state, made once
    }
    auto r = cached(cacheKey(match), state, [&] {
        auto r = make(page.contentType, reader_.read([&](LiveReader::Sources& s) {
            ReadInputs in(*this, s, state.serial);
            return page.make(in, key);
        }));
        r->attachmentName = web::attachmentName(page, key);
        r->inlineStyles = page.inlineStyles;
        if (page.query == web::Query::After)
            r->itemStarts = listItemStarts(r->body);
        return r;
    });
    return after == 0 ? r : listAfter(*r, after);
}

std::shared_ptr<const stats::Archive> Routes::archive(LiveReader::Sources& s, quint64 serial) {
    std::lock_guard lock(archiveMutex_);
    if (!archive_ || archiveSerial_ != serial) {
        archive_ = std::make_shared<const stats::Archive>(stats::Archive::read(s.dataKorax, s.koraxVers));
        archiveSerial_ = serial;
    }
    return archive_;
}

} // namespace korax::server
