#include "server/http_server.h"

#include "base/db_error.h"
#include "platform/network.h"

#include <QDateTime>
#include <QUrl>
#include <chrono>
#include <cstring>
#include <microhttpd.h>

namespace korax::server {

namespace {

constexpr char kCsp[] = "default-src 'self'";
// The classic report keeps its style sheet and styles inline, as its file always had them.
constexpr char kReportCsp[] = "default-src 'self'; style-src 'self' 'unsafe-inline'";
// An event stream says something at least this often, so that both ends notice a dead peer.
constexpr auto kKeepAlive = std::chrono::seconds(5);

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// %XX decoded; anything else malformed (a lone "%", non-hex digits, a NUL, a raw control
// character, bytes that are no UTF-8) makes the whole address invalid. A control character
// percent-encoded is taken: a driver's name may hold a tab, and the pages link it so.
std::optional<QString> decodeStrictly(QByteArrayView raw, bool plusIsSpace) {
    QByteArray bytes;
    bytes.reserve(raw.size());
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
        if (c == '%') {
            if (i + 2 >= raw.size())
                return std::nullopt;
            const int hi = hex(raw[i + 1]), lo = hex(raw[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            c = char(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            c = ' ';
        }
        if (c == '\0')
            return std::nullopt;
        bytes.append(c);
    }
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

// MHD hands over the address and the query as they came: they are decoded here, strictly.
size_t keepEscaped(void*, MHD_Connection*, char* s) {
    return std::strlen(s);
}

struct Collected {
    QHash<QString, QString> query;
    size_t headerBytes = 0;
    size_t queryBytes = 0;
    bool badQuery = false;
};

MHD_Result collectQuery(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* c = static_cast<Collected*>(cls);
    const QByteArrayView k(key), v(value ? value : "");
    c->queryBytes += size_t(k.size() + v.size() + 2);
    const auto dk = decodeStrictly(k, true), dv = decodeStrictly(v, true);
    if (!dk || !dv) {
        c->badQuery = true;
        return MHD_YES;
    }
    c->query.insert(*dk, *dv);
    return MHD_YES;
}

MHD_Result countHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* c = static_cast<Collected*>(cls);
    c->headerBytes += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
    return MHD_YES;
}

ssize_t readReply(void* cls, uint64_t pos, char* buf, size_t max) {
    const auto& reply = **static_cast<std::shared_ptr<const Reply>*>(cls);
    const auto size = uint64_t(reply.body.size());
    if (pos >= size)
        return MHD_CONTENT_READER_END_OF_STREAM;
    const size_t n = size_t(std::min<uint64_t>(max, size - pos));
    std::memcpy(buf, reply.body.constData() + pos, n);
    return ssize_t(n);
}

void freeReply(void* cls) {
    delete static_cast<std::shared_ptr<const Reply>*>(cls);
}

void safetyHeaders(MHD_Response* r, bool inlineStyles) {
    MHD_add_response_header(r, "Content-Security-Policy", inlineStyles ? kReportCsp : kCsp);
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
}

} // namespace

struct HttpServer::Connection {
    MHD_socket fd = MHD_INVALID_SOCKET;
    qint64 waitingSinceMs = 0; // for the next request to arrive
    bool inRequest = false;
};

struct HttpServer::Stream {
    HttpServer* server = nullptr;
    MHD_Connection* connection = nullptr;
    quint64 sentSerial = 0;
    std::chrono::steady_clock::time_point lastSent;
    QByteArray pending;
    qsizetype offset = 0;
    bool first = true;
};

HttpServer::HttpServer(Routes& routes, LiveReader& reader, Limits limits)
    : routes_(routes), reader_(reader), limits_(limits) {}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::start(const sockaddr* address) {
    const bool v6 = address->sa_family == AF_INET6;
    // epoll where the system has it; on Windows each thread of the pool waits with select(),
    // which holds at most FD_SETSIZE sockets a thread (libmicrohttpd raises it to 2048 there),
    // far above the connection limit.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (platform::hasEpoll())
        flags |= MHD_USE_EPOLL;
    if (v6)
        flags |= MHD_USE_IPv6;
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr,
        [](void* cls, MHD_Connection* c, const char* url, const char* method, const char*, const char*,
           size_t* uploadSize, void** requestState) -> MHD_Result {
            // The first call brings the headers: a request that announces a body is refused at
            // once (and the connection closed, its body unread); the second call, once the
            // request is complete, answers.
            auto* self = static_cast<HttpServer*>(cls);
            if (!*requestState) {
                *requestState = cls;
                return self->begin(c) ? MHD_YES : MHD_NO;
            }
            if (*uploadSize)
                return MHD_NO;
            return self->handle(c, url, method) ? MHD_YES : MHD_NO;
        },
        this, MHD_OPTION_SOCK_ADDR, address, MHD_OPTION_THREAD_POOL_SIZE, unsigned(limits_.threads),
        MHD_OPTION_CONNECTION_LIMIT, unsigned(limits_.connections), MHD_OPTION_CONNECTION_TIMEOUT,
        unsigned(limits_.slowClientSeconds), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        size_t(2 * (limits_.requestLineBytes + limits_.headerBytes)), MHD_OPTION_UNESCAPE_CALLBACK,
        &keepEscaped, nullptr, MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u, MHD_OPTION_STRICT_FOR_CLIENT, 1,
        MHD_OPTION_NOTIFY_CONNECTION,
        +[](void* cls, MHD_Connection* c, void** socketState, MHD_ConnectionNotificationCode what) {
            auto* self = static_cast<HttpServer*>(cls);
            if (what == MHD_CONNECTION_NOTIFY_STARTED)
                self->connectionStarted(c, socketState);
            else
                self->connectionClosed(socketState);
        },
        this, MHD_OPTION_NOTIFY_COMPLETED,
        +[](void* cls, MHD_Connection* c, void** requestState, MHD_RequestTerminationCode) {
            if (*requestState)
                static_cast<HttpServer*>(cls)->requestCompleted(c);
            *requestState = nullptr;
        },
        this, MHD_OPTION_END);
    if (!daemon_)
        throw base::DbError(QStringLiteral("Die Adresse kann nicht geöffnet werden (schon belegt oder nicht "
                                           "von diesem Rechner)."));
    sweeper_ = std::thread([this] { sweep(); });
}

quint16 HttpServer::port() const {
    const MHD_DaemonInfo* info = daemon_ ? MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    return info ? info->port : 0;
}

void HttpServer::stop() {
    if (!daemon_)
        return;
    stopping_ = true;
    // No new connections; the listening socket is ours to close now.
    const MHD_socket listening = MHD_quiesce_daemon(daemon_);
    // Event streams end, requests under way finish (for a few seconds at most).
    wake();
    const qint64 until = nowMs() + 5000;
    while (inFlight_.load() > 0 && nowMs() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wake();
    }
    { std::lock_guard lock(sweepMutex_); }
    sweepWake_.notify_all();
    if (sweeper_.joinable())
        sweeper_.join();
    wake();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    if (listening != MHD_INVALID_SOCKET)
        platform::closeSocket(std::intptr_t(listening));
}

void HttpServer::wake() {
    std::lock_guard lock(streamMutex_);
    for (MHD_Connection* c : waiting_)
        MHD_resume_connection(c);
    waiting_.clear();
}

void HttpServer::connectionStarted(MHD_Connection* c, void** socketState) {
    auto* conn = new Connection;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    conn->fd = info ? info->connect_fd : MHD_INVALID_SOCKET;
    conn->waitingSinceMs = nowMs();
    *socketState = conn;
    std::lock_guard lock(connectionMutex_);
    connections_.insert(conn);
}

void HttpServer::connectionClosed(void** socketState) {
    auto* conn = static_cast<Connection*>(*socketState);
    if (!conn)
        return;
    {
        std::lock_guard lock(connectionMutex_);
        connections_.erase(conn);
    }
    delete conn;
    *socketState = nullptr;
}

void HttpServer::requestCompleted(MHD_Connection* c) {
    --inFlight_;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (!info || !info->socket_context)
        return;
    std::lock_guard lock(connectionMutex_);
    auto* conn = static_cast<Connection*>(info->socket_context);
    conn->inRequest = false;
    conn->waitingSinceMs = nowMs();
}

// A client that has not finished sending its request in time is cut off: its socket is shut
// down, which MHD then sees and closes. libmicrohttpd's own timeout counts only silence.
void HttpServer::sweep() {
    std::unique_lock lock(sweepMutex_);
    for (int round = 0; !stopping_; ++round) {
        sweepWake_.wait_for(lock, std::chrono::milliseconds(500));
        // Waiting event streams look whether a keep-alive is due.
        if (round % 2 == 0)
            wake();
        const qint64 limit = nowMs() - qint64(limits_.slowClientSeconds) * 1000;
        std::lock_guard connections(connectionMutex_);
        for (Connection* conn : connections_)
            if (!conn->inRequest && conn->fd != MHD_INVALID_SOCKET && conn->waitingSinceMs < limit) {
                platform::shutdownSocket(std::intptr_t(conn->fd));
                conn->fd = MHD_INVALID_SOCKET;
            }
    }
}

bool HttpServer::begin(MHD_Connection* c) {
    ++inFlight_;
    if (const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        info && info->socket_context) {
        std::lock_guard lock(connectionMutex_);
        static_cast<Connection*>(info->socket_context)->inRequest = true;
    }
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char* chunked = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    if (chunked || (length && std::strcmp(length, "0") != 0))
        return queue(c,
                     *Routes::jsonError(413, QStringLiteral("Anfragen mit Inhalt werden nicht angenommen.")));
    return true;
}

bool HttpServer::handle(MHD_Connection* c, const char* url, const char* method) {
    const QByteArray m(method);
    const bool head = m == "HEAD";
    if (m != "GET" && !head) {
        auto r = std::make_shared<Reply>(
            *Routes::jsonError(405, QStringLiteral("Nur GET und HEAD sind erlaubt.")));
        r->allow = "GET, HEAD";
        return queue(c, *r);
    }
    Collected collected;
    MHD_get_connection_values(c, MHD_HEADER_KIND, &countHeader, &collected);
    MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, &collectQuery, &collected);
    if (std::strlen(url) + collected.queryBytes + m.size() + 10 > size_t(limits_.requestLineBytes))
        return queue(c, *Routes::jsonError(414, QStringLiteral("Die Adresse ist zu lang.")));
    if (collected.headerBytes > size_t(limits_.headerBytes))
        return queue(c, *Routes::jsonError(431, QStringLiteral("Die Kopfzeilen der Anfrage sind zu groß.")));
    const std::optional<QString> path = decodeStrictly(QByteArrayView(url), false);
    if (!path || !path->startsWith(u'/') || collected.badQuery)
        return queue(c, *Routes::jsonError(400, QStringLiteral("Die Adresse ist ungültig.")));

    Request request;
    request.method = m;
    request.path = *path;
    for (const QByteArray& raw : QByteArray(url).mid(1).split('/'))
        request.segments.push_back(decodeStrictly(raw, false).value_or(QString()));
    request.query = std::move(collected.query);
    if (const char* tag = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH))
        request.ifNoneMatch = tag;
    const std::shared_ptr<const Reply> reply = routes_.reply(request);
    if (reply->eventStream && !head)
        return startStream(c);
    if (reply->eventStream) {
        Reply r = *reply;
        r.eventStream = false;
        return queue(c, r);
    }
    MHD_Response* response =
        MHD_create_response_from_callback(uint64_t(reply->body.size()), 64 * 1024, &readReply,
                                          new std::shared_ptr<const Reply>(reply), &freeReply);
    if (!response)
        return false;
    safetyHeaders(response, reply->inlineStyles);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply->contentType.constData());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
    if (!reply->etag.isEmpty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_ETAG, reply->etag.constData());
    if (!reply->allow.isEmpty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, reply->allow.constData());
    if (!reply->attachmentName.isEmpty())
        MHD_add_response_header(response, "Content-Disposition",
                                ("attachment; filename=\"" + reply->attachmentName + '"').constData());
    if (stopping_)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(c, unsigned(reply->status), response);
    MHD_destroy_response(response);
    return queued == MHD_YES;
}

bool HttpServer::queue(MHD_Connection* c, const Reply& reply) {
    MHD_Response* response = MHD_create_response_from_buffer(
        size_t(reply.body.size()), const_cast<char*>(reply.body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return false;
    safetyHeaders(response, false);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.constData());
    if (!reply.allow.isEmpty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, reply.allow.constData());
    // After a refused request the rest of what the client sent is not read: close.
    if (reply.status >= 400)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(c, unsigned(reply.status), response);
    MHD_destroy_response(response);
    return queued == MHD_YES;
}

bool HttpServer::startStream(MHD_Connection* c) {
    auto* s = new Stream;
    s->server = this;
    s->connection = c;
    MHD_Response* response = MHD_create_response_from_callback(
        MHD_SIZE_UNKNOWN, 16 * 1024,
        [](void* cls, uint64_t, char* buf, size_t max) -> ssize_t {
            auto* st = static_cast<Stream*>(cls);
            return ssize_t(st->server->streamNext(*st, buf, max));
        },
        s, [](void* cls) { delete static_cast<Stream*>(cls); });
    if (!response) {
        delete s;
        return false;
    }
    safetyHeaders(response, false);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream; charset=utf-8");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
    const MHD_Result queued = MHD_queue_response(c, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return queued == MHD_YES;
}

long HttpServer::streamNext(Stream& s, char* buf, size_t max) {
    if (s.offset >= s.pending.size()) {
        s.pending.clear();
        s.offset = 0;
        if (stopping_)
            return MHD_CONTENT_READER_END_OF_STREAM;
        std::lock_guard lock(streamMutex_);
        const auto state = reader_.state();
        const auto now = std::chrono::steady_clock::now();
        if (state->serial != s.sentSerial) {
            if (s.first)
                s.pending = "retry: 1000\n";
            s.first = false;
            s.pending += "data: " + state->liveJson + "\n\n";
            s.sentSerial = state->serial;
        } else if (now - s.lastSent >= kKeepAlive) {
            s.pending = ":\n\n";
        } else {
            waiting_.insert(s.connection);
            MHD_suspend_connection(s.connection);
            return 0;
        }
        s.lastSent = now;
    }
    const size_t n = std::min<size_t>(max, size_t(s.pending.size() - s.offset));
    std::memcpy(buf, s.pending.constData() + s.offset, n);
    s.offset += qsizetype(n);
    return long(n);
}

} // namespace korax::server
