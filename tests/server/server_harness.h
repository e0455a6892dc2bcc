#pragma once

#include "server/http_server.h"
#include "server/live_reader.h"
#include "server/routes.h"
#include "server/test_socket.h"
#include "session/parameters.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

namespace korax::server::test {

// The server on a database file, in this process, on a free loopback port.
class TestServer {
public:
    explicit TestServer(const QString& path, session::Parameters parameters = {}, Limits limits = {});
    ~TestServer();

    quint16 port() const { return port_; }
    LiveReader& reader() { return *reader_; }
    Routes& routes() { return *routes_; }

private:
    std::unique_ptr<LiveReader> reader_;
    std::unique_ptr<Routes> routes_;
    std::unique_ptr<HttpServer> http_;
    quint16 port_ = 0;
};

struct Response {
    int status = 0;                        // 0: no answer, the connection was closed
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Sends the bytes on a new connection (then half-closes it unless told not to) and reads
// until the first response is complete (or, untilClose, until the server closes) or the time
// is up.
QByteArray exchange(quint16 port, const QByteArray& request, int timeoutMs = 5000, bool halfClose = true,
                    bool untilClose = false);

// Reads what arrives until `done` says so, the server closes or the time is up.
QByteArray readUntil(RawSocket socket, int timeoutMs, const std::function<bool(const QByteArray&)>& done);
// Whether the first response in the bytes is complete.
bool complete(const QByteArray& raw);

// The first response in those bytes.
Response parse(const QByteArray& raw);

// A plain GET (or another method) of a path.
Response get(quint16 port, const QByteArray& path, const QByteArray& extraHeaders = {},
             const QByteArray& method = "GET");

// The lane of /api/live's board with that number (the board lists them by position).
inline QJsonObject liveLane(const QJsonObject& live, int lane) {
    for (const QJsonValue l : live.value("lanes").toArray())
        if (l.toObject().value("lane").toInt() == lane)
            return l.toObject();
    return {};
}

} // namespace korax::server::test
