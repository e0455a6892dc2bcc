#include "server/server_harness.h"

#include "platform/network.h"
#include "server/test_socket.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
    return raw.size() - end - 4 >= r.headers.value("content-length").toLongLong();
}

int connectFrom(quint16 port, quint32 source, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

QByteArray readUntil(int fd, int timeoutMs, const std::function<bool(const QByteArray&)>& done) {
    QByteArray out;
    QElapsedTimer t;
    t.start();
    char buf[65536];
    while (t.elapsed() < timeoutMs && !done(out)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<qint64>(1, timeoutMs - t.elapsed()))) <= 0)
            break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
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
    qsizetype sent = 0;
    while (sent < request.size()) {
        const qint64 n = socket.send(request.mid(sent));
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
    return parse(exchange(port, method + ' ' + path + " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n" +
                                    extraHeaders + "\r\n"));
}

} // namespace korax::server::test
