#include "server/server_harness.h"

#include "platform/network.h"
#include "server/test_socket.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>

namespace korax::server::test {

TestServer::TestServer(const QString& path, session::Parameters parameters, Limits limits) {
    reader_ = std::make_unique<LiveReader>(path, std::move(parameters));
    reader_->start();
    routes_ = std::make_unique<Routes>(*reader_);
    http_ = std::make_unique<HttpServer>(*routes_, *reader_, limits);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    http_->start(reinterpret_cast<sockaddr*>(&a));
    port_ = http_->port();
    reader_->setOnChange([this] { http_->wake(); });
}

// The callback goes first, so a late change cannot wake a server that is stopping; the HTTP server
// stops before the reader it refers to.
TestServer::~TestServer() {
    reader_->setOnChange({});
    http_->stop();
    reader_->stop();
}

// A whole response with a Content-Length (not a stream) is in the bytes.
bool complete(const QByteArray& raw) {
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const Response r = parse(raw);
    if (!r.headers.contains("content-length"))
        return r.status == 304;
    // With Content-Length 5 and "hel" after the blank line, 3 >= 5 fails and reading goes on.
    return raw.size() - end - 4 >= r.headers.value("content-length").toLongLong();
}

QByteArray readUntil(RawSocket socket, int timeoutMs, const std::function<bool(const QByteArray&)>& done) {
    QByteArray out;
    QElapsedTimer t;
    t.start();
    char buf[65536];
    while (t.elapsed() < timeoutMs && !done(out)) {
        if (!readable(socket, int(std::max<qint64>(1, timeoutMs - t.elapsed()))))
            break;
        const qint64 n = receive(socket, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

QByteArray exchange(quint16 port, const QByteArray& request, int timeoutMs, bool halfClose, bool untilClose) {
    TestSocket socket(port);
    QByteArray out;
    if (!socket.connected())
        return out;
    // A half-closing client's end of input travels with its request, as a short request and
    // the end sent at once mostly do: libmicrohttpd drops a connection whose end of input comes
    // only after its request was taken up to wait for its making (README, server), and that
    // race is not what these tests are about.
    qsizetype sent = 0;
    while (sent < request.size()) {
        const qint64 n = socket.send(request.mid(sent), halfClose);
        if (n <= 0)
            break;
        sent += n;
    }
    if (halfClose)
        socket.shutdownWrite();
    QElapsedTimer t;
    t.start();
    char buf[65536];
    while (t.elapsed() < timeoutMs) {
        if (!socket.readable(int(timeoutMs - t.elapsed())))
            break;
        const qint64 n = socket.receive(buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
        if (!untilClose && complete(out))
            break;
    }
    return out;
}

Response parse(const QByteArray& raw) {
    Response r;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (!raw.startsWith("HTTP/1.") || end < 0)
        return r;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // In "HTTP/1.1 404 Not Found" the three characters from index 9 are "404".
    r.status = lines.front().mid(9, 3).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            r.headers.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
    }
    const QByteArray rest = raw.mid(end + 4);
    if (r.headers.contains("content-length"))
        r.body = rest.left(r.headers.value("content-length").toLongLong());
    else
        r.body = rest;
    return r;
}

Response get(quint16 port, const QByteArray& path, const QByteArray& extraHeaders, const QByteArray& method) {
    // Each line in extraHeaders must bring its own \r\n.
    return parse(exchange(port, method + ' ' + path + " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n" +
                                    extraHeaders + "\r\n"));
}

} // namespace korax::server::test
