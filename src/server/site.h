#pragma once

#include "server/live_reader.h"
#include "server/reply.h"
#include "web/pages.h"

#include <QVector>
#include <memory>
#include <mutex>

namespace korax::server {

// The routes: what each address answers, built by the web pages and the API from what the
// reader reads, and kept per state of the file so that an unchanged file costs a lookup.
class Site {
public:
    explicit Site(LiveReader& reader);

    // The addresses that "Teilen" shows.
    void setShareLinks(const QVector<web::ShareLink>& links);

    std::shared_ptr<const Reply> reply(const Request& request);

    // Errors as the API gives them: JSON {"error": message}.
    static std::shared_ptr<const Reply> jsonError(int status, const QString& message);

private:
    std::shared_ptr<const Reply> route(const Request& request, const LiveReader::State& state);
    std::shared_ptr<const Reply> cached(const QString& key, const LiveReader::State& state,
                                        const std::function<std::shared_ptr<Reply>()>& make);
    std::shared_ptr<const Reply> notFound(const Request& request) const;
    std::shared_ptr<const Reply> unavailable(const Request& request, const LiveReader::State& state) const;
    std::shared_ptr<const Reply> raceRoute(const Request& request, const LiveReader::State& state, qint32 id,
                                           QStringView rest);

    LiveReader& reader_;
    std::mutex shareMutex_;
    std::shared_ptr<const Reply> sharePage_;
    std::shared_ptr<const Reply> livePage_;
    std::shared_ptr<const Reply> coloursCss_;

    std::mutex cacheMutex_;
    quint64 cacheSerial_ = 0;
    qsizetype cacheBytes_ = 0;
    QHash<QString, std::shared_ptr<const Reply>> cache_;
};

// A race id in a path: an optional minus and digits without leading zeros, within 32 bits.
std::optional<qint32> parseRaceId(QStringView text);

} // namespace korax::server
