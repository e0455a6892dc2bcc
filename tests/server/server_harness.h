#pragma once

#include "server/http_server.h"
#include "server/live_reader.h"
#include "server/routes.h"
#include "session/parameters.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

namespace korax::server::test {

// The server on a database file, in this process, on a free loopback port.
class TestServer {
public:
    explicit TestServer(const QString& path, session::Parameters parameters = {}, Limits limits = {});
    ~TestServer();

    quint16 port() const { return port_; }
    LiveReader& reader() { return *reader_; }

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

// The first response in those bytes.
Response parse(const QByteArray& raw);

// A plain GET (or another method) of a path.
Response get(quint16 port, const QByteArray& path, const QByteArray& extraHeaders = {},
             const QByteArray& method = "GET");

} // namespace korax::server::test
