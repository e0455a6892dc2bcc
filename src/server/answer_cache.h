#pragma once

#include "server/live_reader.h"
#include "server/reply.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korax::db {
class Database;
class ReadScope;
} // namespace korax::db

namespace korax::server {

// Thrown by AnswerCache::get() on a thread that does not make answers (an HTTP thread), for an
// answer not kept yet: the HTTP layer has it made on the pool and asks again once it is made.
struct NotKept {
    QString key;
};

// The answers of the file's current state, kept by key, and the pool that makes those not kept
// yet. A kept answer costs a lookup on the thread that asks; making one reads the file, which
// can take seconds on a large archive, so it happens on a few threads of the pool's own, never
// on the HTTP threads, and never twice at once for one key: later asks of that key wait for the
// one making. Each client has at most a few makings under way, so that one who asks for many
// answers not kept (every spelling of a name, every lap count) waits for his own, not others
// for him.
//
// The pool's threads read the file through data sources of their own on one database of the
// pool's: all makings of one state of the file run in one read scope, and so see the same file.
// A making of a newer state waits until those of the older one have ended.
class AnswerCache {
public:
    struct Limits {
        int threads = 4;
        int makingsPerClient = 2;  // under way at once; the rest wait in line
        int waitingPerClient = 64; // in line; more are refused
    };

    // One answer being made, and what came of it.
    struct Making {
        QString key;
        std::shared_ptr<const LiveReader::State> state;
        QByteArray client;
        std::function<void()> make; // runs on a pool thread; get() of key there builds it
        // Set under the cache's lock once it is done.
        bool done = false;
        std::shared_ptr<const Reply> reply;
        std::exception_ptr error;
        std::vector<std::function<void()>> waiters;
    };

    explicit AnswerCache(LiveReader& reader, Limits limits);
    explicit AnswerCache(LiveReader& reader) : AnswerCache(reader, Limits{}) {}
    ~AnswerCache();
    AnswerCache(const AnswerCache&) = delete;
    AnswerCache& operator=(const AnswerCache&) = delete;

    // The answer of key in the state: the kept one; else, on a pool thread, built (and kept
    // unless it is too large) or, after its making, the one it made (or its failure, thrown
    // again); else NotKept is thrown. The answer carries the state's version as its ETag.
    std::shared_ptr<const Reply> get(const QString& key, const LiveReader::State& state,
                                     const std::function<std::shared_ptr<Reply>()>& build);
    // The kept answer of key in the state, or null.
    std::shared_ptr<const Reply> kept(const QString& key, quint64 serial);

    // The making of key in the state: the one under way, or a new one that runs `make` on the
    // pool. Null when the client has too many waiting already.
    std::shared_ptr<Making> ask(const QString& key, std::shared_ptr<const LiveReader::State> state,
                                const QByteArray& client, std::function<void()> make);

    // Unless the making is done already (false), runs whileLocked at once, under the lock that
    // the making's end takes, and onDone once it has ended (on a pool thread).
    bool await(Making& making, const std::function<void()>& whileLocked, std::function<void()> onDone);

    bool isDone(const Making& making);
    // How many makings have run so far.
    quint64 made() const noexcept { return made_.load(); }

    // While one lives, get() on this thread hands over what the making made.
    class Handed {
    public:
        explicit Handed(const Making* making);
        ~Handed();
        Handed(const Handed&) = delete;
        Handed& operator=(const Handed&) = delete;

    private:
        const Making* previous_;
    };

    // Ends the pool: makings not begun fail at once; those under way are waited for until
    // `until`, or for as long as they take. False when some still run then: the pool's threads,
    // and this cache and what they read with it, must live on (the destructor waits for them).
    bool stop(std::optional<std::chrono::steady_clock::time_point> until = std::nullopt);

private:
    void work();
    std::shared_ptr<Making> pick();
    // Opens the read scope of the state (and the database anew where the file was replaced);
    // under the lock, with no other making under way.
    void enterState(const LiveReader::State& state);
    void finish(const std::shared_ptr<Making>& m, std::unique_lock<std::mutex>& lock);
    void keep(const QString& key, quint64 serial, const std::shared_ptr<const Reply>& r);

    LiveReader& reader_;
    Limits limits_;

    std::mutex keptMutex_;
    quint64 keptSerial_ = 0;
    qsizetype keptBytes_ = 0;
    QHash<QString, std::shared_ptr<const Reply>> kept_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::deque<std::shared_ptr<Making>> line_;
    std::map<std::pair<quint64, QString>, std::shared_ptr<Making>> makings_;
    std::map<QByteArray, int> running_; // per client
    std::map<QByteArray, int> waiting_; // per client
    int busy_ = 0;
    int working_ = 0; // threads of the pool not ended yet
    bool entering_ = false;
    quint64 scopeSerial_ = 0;
    quint64 databaseGeneration_ = 0;
    quint64 fileInode_ = 0, fileDevice_ = 0;
    std::shared_ptr<db::Database> database_;
    std::unique_ptr<db::ReadScope> scope_;
    std::vector<std::thread> threads_;
    std::atomic<quint64> made_{0};
};

} // namespace korax::server
