#include "server/http_server.h"

#include "base/db_error.h"
#include "platform/network.h"

#include <QDateTime>
#include <QUrl>
#include <chrono>
#include <cstring>
#include <future>
#include <microhttpd.h>

namespace korax::server {

namespace {

constexpr char kCsp[] = "default-src 'self'";
// The classic report keeps its style sheet and styles inline, as its file always had them.
constexpr char kReportCsp[] = "default-src 'self'; style-src 'self' 'unsafe-inline'";
// An event stream says something at least this often, so that a proxy or a phone's network
// does not take it for dead.
constexpr auto kKeepAlive = std::chrono::seconds(5);
// How often the sweeper looks at the connections: a viewer who closed his page is noticed
// within this time, and a client that has not sent its request in time is cut off.
constexpr auto kSweep = std::chrono::milliseconds(250);
// Connections beyond the limits that are taken all the same, to be told 503 rather than
// meet silence; each is cut off unless its request arrives within kRefusedMs.
constexpr int kRefusedRoom = 64;
constexpr qint64 kRefusedMs = 2000;
// Each connection's buffer for reading the request: room for a request line and headers far
// beyond the limits, so that the server refuses them with its own answer, and for a query of
// many parameters, which the library keeps in it one by one. What it cannot hold the library
// refuses itself. Every connection, each viewer's too, holds what of it a request touched:
// about 70 KB at this size, against 150 KB at 256 KB.
constexpr size_t kConnectionMemory = 96 * 1024;
// A download is handed to the library in blocks of this size: small enough that a slow
// client's progress shows within the rate window.
constexpr size_t kSendBlock = 16 * 1024;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// %XX decoded; anything else malformed (a lone "%", non-hex digits, a raw control character,
// bytes that are no UTF-8) makes the whole address invalid. A control character percent-encoded
// is taken, a NUL too: a driver's name may hold one, and the pages link it so.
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
    int parameters = 0;
    int hosts = 0;
    bool badQuery = false;
};

MHD_Result collectQuery(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* c = static_cast<Collected*>(cls);
    const QByteArrayView k(key), v(value ? value : "");
    c->queryBytes += size_t(k.size() + (value ? v.size() + 1 : 0) + 1); // "k=v&"
    ++c->parameters;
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
    if (qstricmp(key, MHD_HTTP_HEADER_HOST) == 0)
        ++c->hosts;
    return MHD_YES;
}

// How far a download has come, for the rate floor.
struct Progress {
    std::atomic<qint64> sent{0};
};

// What a download's callbacks read from.
struct Sending {
    std::shared_ptr<const Reply> reply;
    std::shared_ptr<Progress> progress;
};

ssize_t readReply(void* cls, uint64_t pos, char* buf, size_t max) {
    const auto& sending = *static_cast<Sending*>(cls);
    const Reply& reply = *sending.reply;
    const auto size = uint64_t(reply.body.size());
    sending.progress->sent = qint64(pos);
    if (pos >= size)
        return MHD_CONTENT_READER_END_OF_STREAM;
    const size_t n = size_t(std::min<uint64_t>(max, size - pos));
    std::memcpy(buf, reply.body.constData() + pos, n);
    return ssize_t(n);
}

void freeReply(void* cls) {
    delete static_cast<Sending*>(cls);
}

// The target of a request as a proxy sends it ("http://host/path"): its path.
QByteArrayView originForm(QByteArrayView url) {
    for (QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (url.size() < scheme.size() || qstrnicmp(url.data(), scheme.data(), scheme.size()) != 0)
            continue;
        const QByteArrayView rest = url.sliced(scheme.size());
        const qsizetype slash = rest.indexOf('/');
        return slash < 0 ? QByteArrayView("/") : rest.sliced(slash);
    }
    return url;
}

// The path with runs of "/" made one and "." segments left out, as browsers and proxies treat
// them; a trailing "/" stays (no route has one), and so do ".." and anything encoded.
QByteArray normalised(QByteArrayView path) {
    QByteArray out;
    out.reserve(path.size());
    const QList<QByteArray> segments = path.toByteArray().split('/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const bool last = i + 1 == segments.size();
        if (segments[i] == "." || (segments[i].isEmpty() && !last))
            continue;
        out += '/' + segments[i];
    }
    return out.isEmpty() ? QByteArray("/") : out;
}

// The client's address as the limits per client count it: an IPv4 address, or the first 64
// bits of an IPv6 one (a network, in which every device takes as many addresses as it likes).
QByteArray addressOf(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    const sockaddr* a = info->client_addr;
    if (a->sa_family == AF_INET)
        return QByteArray(reinterpret_cast<const char*>(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr),
                          4);
    if (a->sa_family == AF_INET6) {
        const auto* bytes =
            reinterpret_cast<const char*>(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
        // An IPv4 address in IPv6 form counts as that address.
        static const char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(0xFF), char(0xFF)};
        if (std::memcmp(bytes, mapped, 12) == 0)
            return QByteArray(bytes + 12, 4);
        return QByteArray(bytes, 8);
    }
    return {};
}

// Whether the client is this machine itself (127.0.0.1, ::1): a reverse proxy in front, through
// which every visitor comes (and which keeps each to his share itself), or the operator's tools.
// It counts against the totals only.
bool ownMachine(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return false;
    const sockaddr* a = info->client_addr;
    if (a->sa_family == AF_INET)
        return ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) == INADDR_LOOPBACK;
    if (a->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        static const unsigned char mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
        return IN6_IS_ADDR_LOOPBACK(&v6) || std::memcmp(&v6, mapped, 16) == 0;
    }
    return false;
}

// Called by handle, queue and startStream; a further way to answer has to call it too. Only a
// reply with inlineStyles gets the wider style policy.
void safetyHeaders(MHD_Response* r, bool inlineStyles) {
    MHD_add_response_header(r, "Content-Security-Policy", inlineStyles ? kReportCsp : kCsp);
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
}

} // namespace

struct HttpServer::Connection {
    MHD_socket fd = MHD_INVALID_SOCKET;
    QByteArray client;         // its address, the network's part of an IPv6 one
    bool ownMachine = false;   // counts against the totals only
    qint64 waitingSinceMs = 0; // for the next request to arrive
    bool inRequest = false;
    int answered = 0; // requests answered on it: one waiting for the next is idle
    // Counted among the connections, among the streams, or not at all (refused, or cut off to
    // make room and closing).
    enum class Kind { Ordinary, Stream, Uncounted } kind = Kind::Ordinary;
    bool refused = false;
    // The download under way, and where it stood when its rate window began.
    std::shared_ptr<Progress> progress;
    qint64 windowSinceMs = 0;
    qint64 windowSent = 0;
};

// What the server knows of a request between the library's calls.
struct HttpServer::RequestState {
    // The answer being made for it: the request is asked again once it is made.
    std::shared_ptr<AnswerCache::Making> making;
};

struct HttpServer::Stream {
    HttpServer* server = nullptr;
    MHD_Connection* connection = nullptr;
    MHD_socket fd = MHD_INVALID_SOCKET;
    quint64 sentSerial = 0;
    std::chrono::steady_clock::time_point lastSent;
    QByteArray pending;
    qsizetype offset = 0;
    bool first = true;
    bool closed = false; // the viewer went away: set under the stream lock
};

HttpServer::HttpServer(Routes& routes, LiveReader& reader, Limits limits)
    : routes_(routes), reader_(reader), limits_(limits), alive_(std::make_shared<Alive>()) {
    alive_->server = this;
}

HttpServer::~HttpServer() {
    stop();
    std::lock_guard lock(alive_->mutex);
    alive_->server = nullptr;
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
        [](void* cls, MHD_Connection* c, const char* url, const char* method, const char* version,
           const char*, size_t* uploadSize, void** requestState) -> MHD_Result {
            // The first call brings the headers: a request that announces a body is refused at
            // once (and the connection closed, its body unread); the second call, once the
            // request is complete, answers, and a third once an answer made for it is ready.
            auto* self = static_cast<HttpServer*>(cls);
            if (!*requestState) {
                *requestState = new RequestState;
                return self->begin(c) ? MHD_YES : MHD_NO;
            }
            if (*uploadSize)
                return MHD_NO;
            return self->handle(c, url, method, version, *static_cast<RequestState*>(*requestState)) ? MHD_YES
                                                                                                     : MHD_NO;
        },
        this, MHD_OPTION_SOCK_ADDR, address, MHD_OPTION_THREAD_POOL_SIZE, unsigned(limits_.threads),
        MHD_OPTION_CONNECTION_LIMIT, unsigned(limits_.connections + limits_.streams + kRefusedRoom),
        // The library's own limit counts silence only: a download that stalls this long is cut.
        // Requests that arrive too slowly are cut by the sweeper.
        MHD_OPTION_CONNECTION_TIMEOUT, unsigned(limits_.rateWindowSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_UNESCAPE_CALLBACK, &keepEscaped,
        nullptr, MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
        // Not pedantic: a request without Host, or with two, is refused here, with the
        // server's own answer.
        MHD_OPTION_STRICT_FOR_CLIENT, 0, MHD_OPTION_NOTIFY_CONNECTION,
        +[](void* cls, MHD_Connection* c, void** socketState, MHD_ConnectionNotificationCode what) {
            auto* self = static_cast<HttpServer*>(cls);
            if (what == MHD_CONNECTION_NOTIFY_STARTED)
                self->connectionStarted(c, socketState);
            else
                self->connectionClosed(socketState);
        },
        this, MHD_OPTION_NOTIFY_COMPLETED,
        +[](void* cls, MHD_Connection* c, void** requestState, MHD_RequestTerminationCode) {
            if (*requestState) {
                static_cast<HttpServer*>(cls)->requestCompleted(c);
                delete static_cast<RequestState*>(*requestState);
            }
            *requestState = nullptr;
        },
        this, MHD_OPTION_END);
    if (!daemon_)
        throw base::DbError(QStringLiteral("Die Adresse kann nicht geöffnet werden (schon belegt oder nicht "
                                           "von diesem Rechner)."));
    sweeper_ = std::thread([this] { sweep(); });
}

quint16 HttpServer::port() const {
    // Asks MHD instead of the address given: for port 0 this is the port the system chose. Before
    // start and after stop the result is 0.
    const MHD_DaemonInfo* info = daemon_ ? MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    return info ? info->port : 0;
}

void HttpServer::stop() {
    if (!daemon_)
        return;
    stopping_ = true;
    // No new connections; the listening socket is ours to close now.
    const MHD_socket listening = MHD_quiesce_daemon(daemon_);
    // Event streams end, requests under way finish (for a few seconds at most); those waiting
    // for an answer's making are answered that the server ends.
    const auto resumeAll = [this] {
        wake();
        std::lock_guard lock(streamMutex_);
        for (MHD_Connection* c : madeFor_)
            MHD_resume_connection(c);
        madeFor_.clear();
    };
    resumeAll();
    const qint64 until = nowMs() + 1500;
    while (inFlight_.load() > 0 && nowMs() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        resumeAll();
    }
    { std::lock_guard lock(sweepMutex_); }
    sweepWake_.notify_all();
    if (sweeper_.joinable())
        sweeper_.join();
    resumeAll();
    {
        std::lock_guard lock(alive_->mutex);
        alive_->server = nullptr;
    }
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    if (listening != MHD_INVALID_SOCKET)
        platform::closeSocket(std::intptr_t(listening));
}

void HttpServer::wake() {
    std::lock_guard lock(streamMutex_);
    for (const auto& [c, s] : waiting_)
        MHD_resume_connection(c);
    waiting_.clear();
}

void HttpServer::resumeMade(MHD_Connection* c) {
    std::lock_guard lock(streamMutex_);
    if (madeFor_.erase(c))
        MHD_resume_connection(c);
}

bool HttpServer::halfClosed(MHD_Connection* c) {
    const Connection* conn = connectionOf(c);
    return conn && conn->fd != MHD_INVALID_SOCKET && platform::peerClosed(std::intptr_t(conn->fd));
}

bool HttpServer::awaitHere(const QByteArray& client, AnswerCache::Making& making) {
    {
        std::lock_guard lock(connectionMutex_);
        if (awaitingHere_ >= limits_.threads / 2 || awaitingHereOf_.contains(client))
            return false;
        ++awaitingHere_;
        awaitingHereOf_.insert(client);
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> made = done->get_future();
    const bool waits = routes_.answers().await(
        making, [] {}, [done] { done->set_value(); });
    // Bounded like a request's arrival; the server's end does not wait for it.
    const qint64 until = nowMs() + qint64(limits_.slowClientSeconds) * 1000;
    bool ready = !waits;
    while (!ready && !stopping_ && nowMs() < until)
        ready = made.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
    std::lock_guard lock(connectionMutex_);
    --awaitingHere_;
    awaitingHereOf_.remove(client);
    return ready;
}

HttpServer::Connection* HttpServer::connectionOf(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection*>(info->socket_context) : nullptr;
}

void HttpServer::cut(Connection& conn) {
    if (conn.fd != MHD_INVALID_SOCKET)
        platform::shutdownSocket(std::intptr_t(conn.fd));
    conn.fd = MHD_INVALID_SOCKET;
}

bool HttpServer::closeIdle(const QByteArray* client) {
    Connection* oldest = nullptr;
    for (Connection* conn : connections_)
        if (conn->kind == Connection::Kind::Ordinary && !conn->inRequest && conn->answered > 0 &&
            conn->fd != MHD_INVALID_SOCKET && (!client || conn->client == *client) &&
            (!oldest || conn->waitingSinceMs < oldest->waitingSinceMs))
            oldest = conn;
    if (!oldest)
        return false;
    cut(*oldest);
    --ordinary_;
    if (--ordinaryOf_[oldest->client] <= 0)
        ordinaryOf_.remove(oldest->client);
    oldest->kind = Connection::Kind::Uncounted;
    return true;
}

void HttpServer::connectionStarted(MHD_Connection* c, void** socketState) {
    auto* conn = new Connection;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    conn->fd = info ? info->connect_fd : MHD_INVALID_SOCKET;
    conn->client = addressOf(c);
    conn->ownMachine = ownMachine(c);
    conn->waitingSinceMs = nowMs();
    *socketState = conn;
    std::lock_guard lock(connectionMutex_);
    connections_.insert(conn);
    // When the house is full, an idle kept-alive connection makes room: its client opens it
    // again when he needs it. Beyond that the newcomer is told to come back.
    const bool room =
        (ordinary_ < limits_.connections || closeIdle(nullptr)) &&
        (conn->ownMachine || ordinaryOf_.value(conn->client) < limits_.perClient || closeIdle(&conn->client));
    if (!room) {
        conn->kind = Connection::Kind::Uncounted;
        conn->refused = true;
        return;
    }
    ++ordinary_;
    ++ordinaryOf_[conn->client];
}

void HttpServer::connectionClosed(void** socketState) {
    auto* conn = static_cast<Connection*>(*socketState);
    if (!conn)
        return;
    {
        std::lock_guard lock(connectionMutex_);
        connections_.erase(conn);
        if (conn->kind == Connection::Kind::Ordinary) {
            --ordinary_;
            if (--ordinaryOf_[conn->client] <= 0)
                ordinaryOf_.remove(conn->client);
        } else if (conn->kind == Connection::Kind::Stream) {
            --streams_;
            if (--streamsOf_[conn->client] <= 0)
                streamsOf_.remove(conn->client);
        }
    }
    delete conn;
    *socketState = nullptr;
}

void HttpServer::requestCompleted(MHD_Connection* c) {
    --inFlight_;
    Connection* conn = connectionOf(c);
    if (!conn)
        return;
    std::lock_guard lock(connectionMutex_);
    conn->inRequest = false;
    conn->progress.reset();
    ++conn->answered;
    conn->waitingSinceMs = nowMs();
}

// Cuts off a client that has not sent its whole request in time (libmicrohttpd's own timeout
// counts only silence, which a trickle of bytes never is), a download slower than the rate
// floor, and looks at the waiting event streams: a viewer who went away frees his stream, one
// who waited long enough gets a keep-alive.
void HttpServer::sweep() {
    std::unique_lock lock(sweepMutex_);
    const qint64 window = qint64(limits_.rateWindowSeconds) * 1000;
    const qint64 floor = qint64(limits_.rateFloorBytesPerSecond) * limits_.rateWindowSeconds;
    while (!stopping_) {
        sweepWake_.wait_for(lock, kSweep);
        const qint64 now = nowMs();
        {
            std::lock_guard connections(connectionMutex_);
            for (Connection* conn : connections_) {
                if (conn->fd == MHD_INVALID_SOCKET || conn->kind == Connection::Kind::Stream)
                    continue;
                if (!conn->inRequest) {
                    const qint64 limit =
                        conn->refused ? kRefusedMs : qint64(limits_.slowClientSeconds) * 1000;
                    if (now - conn->waitingSinceMs > limit)
                        cut(*conn);
                } else if (conn->progress && now - conn->windowSinceMs >= window) {
                    const qint64 sent = conn->progress->sent.load();
                    if (sent - conn->windowSent < floor)
                        cut(*conn);
                    conn->windowSinceMs = now;
                    conn->windowSent = sent;
                }
            }
        }
        std::lock_guard streams(streamMutex_);
        const auto due = std::chrono::steady_clock::now() - kKeepAlive;
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            Stream& s = *it->second;
            // A waiting stream's socket has nothing to read but its end: a viewer sends nothing
            // after his request.
            const bool gone = s.fd == MHD_INVALID_SOCKET || platform::peerClosed(std::intptr_t(s.fd));
            if (!gone && s.lastSent > due) {
                ++it;
                continue;
            }
            s.closed = gone;
            MHD_resume_connection(it->first);
            it = waiting_.erase(it);
        }
    }
}

bool HttpServer::begin(MHD_Connection* c) {
    ++inFlight_;
    bool refused = false;
    if (Connection* conn = connectionOf(c)) {
        std::lock_guard lock(connectionMutex_);
        conn->inRequest = true;
        refused = conn->refused;
    }
    if (refused) {
        Reply busy =
            *Routes::jsonError(503, QStringLiteral("Der Server ist ausgelastet. Bitte gleich noch einmal."));
        busy.retryAfter = 2;
        return queue(c, busy);
    }
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char* chunked = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    if (chunked || (length && std::strcmp(length, "0") != 0))
        return queue(c,
                     *Routes::jsonError(413, QStringLiteral("Anfragen mit Inhalt werden nicht angenommen.")));
    return true;
}

bool HttpServer::handle(MHD_Connection* c, const char* rawUrl, const char* method, const char* version,
                        RequestState& state) {
    const QByteArray url = normalised(originForm(rawUrl));
    const bool api = url.startsWith("/api/") || url == "/api";
    // A refusal in the type of what was asked for: JSON under /api/, a page elsewhere.
    const auto refuse = [&](int status, const QString& message, const QByteArray& allow = {}) {
        Reply r = *Routes::errorFor(api, status, message);
        r.allow = allow;
        return queue(c, r);
    };
    const QByteArray m(method);
    const bool head = m == "HEAD";
    if (m != "GET" && !head)
        return refuse(405, QStringLiteral("Nur GET und HEAD sind erlaubt."), "GET, HEAD");
    Collected collected;
    MHD_get_connection_values(c, MHD_HEADER_KIND, &countHeader, &collected);
    MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, &collectQuery, &collected);
    if (std::strlen(rawUrl) + collected.queryBytes + m.size() + 10 > size_t(limits_.requestLineBytes))
        return refuse(414, QStringLiteral("Die Adresse ist zu lang."));
    if (collected.headerBytes > size_t(limits_.headerBytes))
        return refuse(431, QStringLiteral("Die Kopfzeilen der Anfrage sind zu groß."));
    // HTTP/1.1 asks for one Host; two of them make the request ambiguous to a proxy in front.
    if (collected.hosts > 1 || (collected.hosts == 0 && qstrcmp(version, MHD_HTTP_VERSION_1_0) != 0))
        return refuse(400, QStringLiteral("Die Anfrage braucht genau eine Host-Angabe."));
    if (collected.parameters > limits_.queryParameters)
        return refuse(400, QStringLiteral("Die Adresse hat zu viele Parameter."));
    const std::optional<QString> path = decodeStrictly(QByteArrayView(url), false);
    if (!path || !path->startsWith(u'/') || collected.badQuery)
        return refuse(400, QStringLiteral("Die Adresse ist ungültig."));

    Request request;
    request.method = m;
    request.path = *path;
    for (const QByteArray& raw : url.mid(1).split('/'))
        request.segments.push_back(decodeStrictly(raw, false).value_or(QString()));
    request.query = std::move(collected.query);
    if (const char* tag = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH))
        request.ifNoneMatch = tag;
    if (const Connection* conn = connectionOf(c))
        request.client = conn->client;
    if (state.making && !routes_.answers().isDone(*state.making))
        return refuse(503, QStringLiteral("Der Server wird beendet."));
    Routes::Answer answer = routes_.reply(request, state.making);
    if (answer.making && halfClosed(c)) {
        state.making = answer.making;
        if (!awaitHere(request.client, *answer.making)) {
            Reply busy = *Routes::errorFor(
                api, 503, QStringLiteral("Der Server ist ausgelastet. Bitte gleich noch einmal."));
            busy.retryAfter = 2;
            return queue(c, busy);
        }
        answer = routes_.reply(request, state.making);
    }
    if (answer.making) {
        // Made on the pool while this thread serves others; asked again once it is made.
        state.making = answer.making;
        const bool waits = routes_.answers().await(
            *answer.making,
            [&] {
                std::lock_guard lock(streamMutex_);
                madeFor_.insert(c);
                MHD_suspend_connection(c);
            },
            [alive = alive_, c] {
                // The making may end after the server stopped (the pool outlives it).
                std::lock_guard lock(alive->mutex);
                if (alive->server)
                    alive->server->resumeMade(c);
            });
        if (waits)
            return true;
        answer = routes_.reply(request, state.making);
    }
    if (!answer.reply) // made for another state meanwhile: answered as busy, asked again soon
        return refuse(503, QStringLiteral("Die Datenbank hat sich gerade geändert."));
    if (answer.reply->eventStream)
        return startStream(c);
    return respond(c, answer.reply);
}

bool HttpServer::respond(MHD_Connection* c, const std::shared_ptr<const Reply>& reply) {
    auto* sending = new Sending{reply, std::make_shared<Progress>()};
    MHD_Response* response = MHD_create_response_from_callback(uint64_t(reply->body.size()), kSendBlock,
                                                               &readReply, sending, &freeReply);
    if (!response) {
        delete sending;
        return false;
    }
    if (Connection* conn = connectionOf(c)) {
        std::lock_guard lock(connectionMutex_);
        conn->progress = sending->progress;
        conn->windowSinceMs = nowMs();
        conn->windowSent = 0;
    }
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
    if (reply->retryAfter > 0)
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER,
                                QByteArray::number(reply->retryAfter).constData());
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
    if (reply.retryAfter > 0)
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER,
                                QByteArray::number(reply.retryAfter).constData());
    // After a refused request the rest of what the client sent is not read: close.
    if (reply.status >= 400)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(c, unsigned(reply.status), response);
    MHD_destroy_response(response);
    return queued == MHD_YES;
}

bool HttpServer::startStream(MHD_Connection* c) {
    Connection* conn = connectionOf(c);
    {
        // Streams have a limit of their own, far above the connections': a crowd of viewers
        // leaves the pages their room.
        std::lock_guard lock(connectionMutex_);
        if (conn && conn->kind != Connection::Kind::Stream) {
            if (streams_ >= limits_.streams ||
                (!conn->ownMachine && streamsOf_.value(conn->client) >= limits_.streamsPerClient)) {
                Reply busy = *Routes::jsonError(
                    503, QStringLiteral("Zu viele Zuschauer auf einmal. Bitte gleich noch einmal."));
                busy.retryAfter = 5;
                return queue(c, busy);
            }
            if (conn->kind == Connection::Kind::Ordinary) {
                --ordinary_;
                if (--ordinaryOf_[conn->client] <= 0)
                    ordinaryOf_.remove(conn->client);
            }
            conn->kind = Connection::Kind::Stream;
            ++streams_;
            ++streamsOf_[conn->client];
        }
    }
    auto* s = new Stream;
    s->server = this;
    s->connection = c;
    s->fd = conn ? conn->fd : MHD_INVALID_SOCKET;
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
        if (s.closed)
            return MHD_CONTENT_READER_END_WITH_ERROR;
        const auto state = reader_.state();
        const auto now = std::chrono::steady_clock::now();
        if (state->serial != s.sentSerial) {
            // One event for all viewers of a state, shared rather than copied for each.
            if (event_.isEmpty() || eventSerial_ != state->serial) {
                event_ = "data: " + state->liveJson + "\n\n";
                eventSerial_ = state->serial;
            }
            s.pending = s.first ? "retry: 1000\n" + event_ : event_;
            s.first = false;
            s.sentSerial = state->serial;
        } else if (now - s.lastSent >= kKeepAlive) {
            s.pending = ":\n\n";
        } else {
            waiting_.emplace(s.connection, &s);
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
