#pragma once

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

    std::shared_ptr<const Reply> reply(const Request& request);

    // Errors as the API gives them: JSON {"error": message}.
    static std::shared_ptr<const Reply> jsonError(int status, const QString& message);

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
    std::shared_ptr<const Reply> sharePage_;
    // The pages made once: the lane colours, the live page's frame.
    QHash<const web::Page*, std::shared_ptr<const Reply>> madeOnce_;

    std::mutex cacheMutex_;
    quint64 cacheSerial_ = 0;
    qsizetype cacheBytes_ = 0;
    QHash<QString, std::shared_ptr<const Reply>> cache_;
};

using web::parseRaceId;

} // namespace korax::server
