#pragma once

#include "server/answer_cache.h"
#include "server/live_reader.h"
#include "server/reply.h"
#include "stats/archive.h"
#include "stats/season_rules.h"
#include "web/page_catalogue.h"
#include "web/pages.h"

#include <QHash>
#include <QVector>
#include <memory>
#include <mutex>

namespace korax::server {

// The routes: each address answered by its entry of the page catalogue, made from what the
// reader reads, and kept per state of the file so that an unchanged file costs a lookup.
class Routes {
public:
    explicit Routes(LiveReader& reader);

    // How the season's standings are scored (the defaults unless told).
    void setSeasonRules(stats::SeasonRules rules) { seasonRules_ = std::move(rules); }

    // The addresses that "Teilen" shows.
    void setShareLinks(const QVector<web::ShareLink>& links);

    // What a request gets: an answer, or the making of one that the HTTP layer waits for
    // before it asks again, with the making, for the answer.
    struct Answer {
        std::shared_ptr<const Reply> reply;
        std::shared_ptr<AnswerCache::Making> making;
    };
    Answer reply(const Request& request, const std::shared_ptr<AnswerCache::Making>& made = nullptr);

    // The kept answers and the pool that makes the others.
    AnswerCache& answers() noexcept { return answers_; }

    // Errors as the API gives them: JSON {"error": message}.
    static std::shared_ptr<const Reply> jsonError(int status, const QString& message);
    // An error as JSON for the API, or as a page.
    static std::shared_ptr<const Reply> errorFor(bool api, int status, const QString& message);

private:
    class ReadInputs;

    std::shared_ptr<const Reply> route(const Request& request, const LiveReader::State& state);
    std::shared_ptr<const Reply> cached(const QString& key, const LiveReader::State& state,
                                        const std::function<std::shared_ptr<Reply>()>& make);
    std::shared_ptr<const Reply> notFound(const Request& request) const;
    std::shared_ptr<const Reply> unavailable(const Request& request, const LiveReader::State& state) const;
    // What needs no file: the assets, the settings' files, the share page, the stream of states.
    std::shared_ptr<const Reply> withoutFile(const web::PageMatch& match, const Request& request);
    // A page of the file, made by its maker and kept per state.
    std::shared_ptr<const Reply> made(web::PageMatch match, const Request& request,
                                      const LiveReader::State& state);
    // The statistics' archive of the file's state, read on the reader's thread once per state.
    std::shared_ptr<const stats::Archive> archive(LiveReader::Sources& s, quint64 serial);

    LiveReader& reader_;
    stats::SeasonRules seasonRules_;
    std::mutex archiveMutex_;
    quint64 archiveSerial_ = 0;
    std::shared_ptr<const stats::Archive> archive_;
    std::mutex shareMutex_;
    std::shared_ptr<const Reply> livePage_; // with the code of its address, once the addresses are known
    std::shared_ptr<const Reply> sharePage_;
    // The pages made once: the lane colours, the live page's frame.
    QHash<const web::Page*, std::shared_ptr<const Reply>> madeOnce_;

    AnswerCache answers_;
};

using web::parseRaceId;

} // namespace korax::server
