#pragma once

#include "server/live_reader.h"
#include "server/routes.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

struct MHD_Daemon;
struct MHD_Connection;
struct sockaddr;

namespace korax::server {

// The limits the server keeps to.
struct Limits {
    int connections = 256; // pages and answers at once; more get 503 at once
    int perClient = 32;    // of those from one address (an IPv6 one's /64), but this machine's own
    int streams = 4096;    // event streams at once, beside the connections
    int streamsPerClient = 1024;
    int requestLineBytes = 8 * 1024;
    int headerBytes = 16 * 1024;
    int queryParameters = 64;
    int slowClientSeconds = 10; // for a whole request to arrive, and idle between requests
    // A download slower than this on average over the window is cut; one that makes progress
    // at this pace is not, however long it takes.
    int rateFloorBytesPerSecond = 1024;
    int rateWindowSeconds = 30;
    int threads = 4;
};

// The HTTP layer: libmicrohttpd parses, limits and sends; this class routes GET and HEAD to
// the routes, refuses everything else, adds the safety headers, keeps each client to his share of
// the connections and streams /api/events.
class HttpServer {
public:
    HttpServer(Routes& routes, LiveReader& reader, Limits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on the address (IPv4 or IPv6, port 0 for any free one). Throws base::DbError with
    // a German message when it cannot.
    void start(const sockaddr* address);
    quint16 port() const;

    // Stops taking connections, lets the requests under way finish (the event streams end),
    // then closes everything.
    void stop();

    // The reader has a new state: the waiting event streams send it.
    void wake();

    // For libmicrohttpd's callbacks.
    struct Connection;
    struct RequestState;
    struct Stream;
    bool begin(MHD_Connection* c);
    bool handle(MHD_Connection* c, const char* url, const char* method, const char* version,
                RequestState& state);
    void connectionStarted(MHD_Connection* c, void** socketState);
    void connectionClosed(void** socketState);
    void requestCompleted(MHD_Connection* c);
    // The stream's next bytes; 0 after it went to wait for the next state.
    long streamNext(Stream& s, char* buf, size_t max);

private:
    // A short answer of the HTTP layer's own (a refusal), copied into the response.
    bool queue(MHD_Connection* c, const Reply& reply);
    bool respond(MHD_Connection* c, const std::shared_ptr<const Reply>& reply);
    bool startStream(MHD_Connection* c);
    void sweep();
    // Cuts the connection off: its socket is shut down, which the library then sees and closes.
    static void cut(Connection& conn);
    // Makes room for one more connection of the client by closing an idle kept-alive one
    // (the client's own where he has his share); false when there is none.
    bool closeIdle(const QByteArray* client);
    // The answer a connection waited for is made: it is asked again.
    void resumeMade(MHD_Connection* c);
    static Connection* connectionOf(MHD_Connection* c);
    // Whether the client has ended its sending (a script's half-close, `nc -N`). The library
    // drops such a connection when it is resumed, so its answer cannot be made while it is
    // suspended.
    static bool halfClosed(MHD_Connection* c);
    // Waits on this HTTP thread for the making, as a half-closed client's answer must: at most
    // half the threads at once and one per client, so that the others keep serving, and no longer
    // than a request may take to arrive. False when there is no room or the making took too long.
    bool awaitHere(const QByteArray& client, AnswerCache::Making& making);

    Routes& routes_;
    LiveReader& reader_;
    Limits limits_;
    MHD_Daemon* daemon_ = nullptr;
    // What a making's end finds of the server: nothing once it stopped.
    struct Alive {
        std::mutex mutex;
        HttpServer* server = nullptr;
    };
    std::shared_ptr<Alive> alive_;

    std::atomic<bool> stopping_{false};
    std::atomic<int> inFlight_{0};

    // Event streams waiting for a new state, and connections waiting for an answer's making.
    std::mutex streamMutex_;
    std::map<MHD_Connection*, Stream*> waiting_;
    std::set<MHD_Connection*> madeFor_;
    // The event of the newest state sent, as every stream sends it.
    quint64 eventSerial_ = 0;
    QByteArray event_;

    // Connections: when each began waiting for a request, and how many each client has.
    std::mutex connectionMutex_;
    std::set<Connection*> connections_;
    int ordinary_ = 0;
    int streams_ = 0;
    QHash<QByteArray, int> ordinaryOf_;
    QHash<QByteArray, int> streamsOf_;
    int awaitingHere_ = 0;
    QSet<QByteArray> awaitingHereOf_;

    std::mutex sweepMutex_;
    std::condition_variable sweepWake_;
    std::thread sweeper_;
};

} // namespace korax::server
