#pragma once

#include "server/live_reader.h"
#include "server/routes.h"

#include <QString>
#include <atomic>
#include <condition_variable>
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
    int connections = 256; // at once; more are closed at once
    int requestLineBytes = 8 * 1024;
    int headerBytes = 16 * 1024;
    int slowClientSeconds = 10; // for a whole request to arrive, and idle between requests
    int threads = 4;
};

// The HTTP layer: libmicrohttpd parses, limits and sends; this class routes GET and HEAD to
// the routes, refuses everything else, adds the safety headers and streams /api/events.
class HttpServer {
public:
    HttpServer(Routes& routes, LiveReader& reader, Limits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on the address (IPv4 or IPv6, port 0 for any free one). Throws db::DbError with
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
    struct Stream;
    bool begin(MHD_Connection* c);
    bool handle(MHD_Connection* c, const char* url, const char* method);
    void connectionStarted(MHD_Connection* c, void** socketState);
    void connectionClosed(void** socketState);
    void requestCompleted(MHD_Connection* c);
    // The stream's next bytes; 0 after it went to wait for the next state.
    long streamNext(Stream& s, char* buf, size_t max);

private:
    // A short answer of the HTTP layer's own (a refusal), copied into the response.
    bool queue(MHD_Connection* c, const Reply& reply);
    bool startStream(MHD_Connection* c);
    void sweep();

    Routes& routes_;
    LiveReader& reader_;
    Limits limits_;
    MHD_Daemon* daemon_ = nullptr;

    std::atomic<bool> stopping_{false};
    std::atomic<int> inFlight_{0};

    // Event streams waiting for a new state.
    std::mutex streamMutex_;
    std::set<MHD_Connection*> waiting_;

    // Connections and when each began waiting for a request.
    std::mutex connectionMutex_;
    std::set<Connection*> connections_;

    std::mutex sweepMutex_;
    std::condition_variable sweepWake_;
    std::thread sweeper_;
};

} // namespace korax::server
