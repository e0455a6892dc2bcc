/*
 * Moves a request for an answer through a pool of threads. ask() puts a making in line, pick()
 * takes it out, and work() runs its function, in which get() builds the reply and stores it in the
 * making; finish() then marks it done and calls the waiters, who fetch the result with get() under
 * a Handed. The store of kept answers has a mutex of its own, so looking one up does not wait for
 * the pool's bookkeeping. Everything about the line, the counts and the read scope is guarded by
 * mutex_, and changed_ signals each change that a thread may be waiting for.
 */
#include "server/answer_cache.h"

#include "base/db_error.h"
#include "db/data_source.h"
#include "db/database.h"
#include "jet/jet_file.h"

namespace korax::server {

namespace {

// More kept answers than this (queries of the archive's filter, every spelling that matches no
// name) start the store afresh.
constexpr int kMaxKept = 512;
// Nor more bytes than this: a season's lap files would otherwise pile up. A larger answer is
// handed to those who waited for its making, and made again for a later ask.
constexpr qsizetype kMaxKeptBytes = 96 * 1024 * 1024;

// The making this pool thread makes, or the one whose answer this HTTP thread is handed.
thread_local AnswerCache::Making* tMaking = nullptr;
// Whether this thread may build answers (a pool thread).
thread_local bool tBuilds = false;

} // namespace

AnswerCache::AnswerCache(LiveReader& reader, Limits limits) : reader_(reader), limits_(limits) {
    // Set before the first thread starts, since each thread counts itself out of it on ending. A
    // limit of zero or less still gives one thread.
    working_ = std::max(1, limits_.threads);
    for (int i = 0; i < working_; ++i)
        threads_.emplace_back([this] { work(); });
}

AnswerCache::~AnswerCache() {
    stop();
}

bool AnswerCache::stop(std::optional<std::chrono::steady_clock::time_point> until) {
    {
        // A repeated call after a complete stop returns at once. After one that ran out of time,
        // threads_ is still filled, so the next call waits again and joins them.
        std::unique_lock lock(mutex_);
        if (stopping_ && threads_.empty())
            return true;
        stopping_ = true;
        // Copied out and cleared first, because finish() gives up the lock while it calls the
        // waiters, and line_ must not be walked across that gap.
        std::vector<std::shared_ptr<Making>> dropped(line_.begin(), line_.end());
        line_.clear();
        changed_.notify_all();
        for (const auto& m : dropped) {
            m->error = std::make_exception_ptr(base::DbError(QStringLiteral("Der Server wird beendet.")));
            finish(m, lock);
        }
        const auto ended = [&] { return working_ == 0; };
        if (until && !changed_.wait_until(lock, *until, ended))
            return false;
        changed_.wait(lock, ended);
    }
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    // The read scope is closed only after the joins, when no making can still be reading in it.
    scope_.reset();
    return true;
}

// The thread's current making is saved and put back on destruction, so these can nest. work() uses
// one to let get() store the reply in the making; an asking thread uses one to let get() take it
// out. Both ends must run on the same thread, as the pointer is thread-local.
AnswerCache::Handed::Handed(const Making* making) : previous_(tMaking) {
    tMaking = const_cast<Making*>(making);
}

AnswerCache::Handed::~Handed() {
    tMaking = const_cast<Making*>(previous_);
}

std::shared_ptr<const Reply> AnswerCache::kept(const QString& key, quint64 serial) {
    std::lock_guard lock(keptMutex_);
    if (keptSerial_ != serial)
        return nullptr;
    return kept_.value(key);
}

void AnswerCache::keep(const QString& key, quint64 serial, const std::shared_ptr<const Reply>& r) {
    std::lock_guard lock(keptMutex_);
    // Tested before the store is cleared, so an answer of an older state or an oversized one does
    // not push out what is kept.
    if (serial < keptSerial_ || r->body.size() > kMaxKeptBytes)
        return;
    // The store is emptied as a whole rather than entry by entry: with 512 answers kept, the next
    // one clears them and stands alone. The same happens when 90 MiB are kept and 10 MiB more
    // arrive, and on the first answer of a newer state.
    if (serial > keptSerial_ || kept_.size() >= kMaxKept || keptBytes_ + r->body.size() > kMaxKeptBytes) {
        kept_.clear();
        keptBytes_ = 0;
        keptSerial_ = serial;
    }
    // Replacing an answer under the same key must take its size off first, or keptBytes_ would
    // count both.
    if (const auto old = kept_.value(key))
        keptBytes_ -= old->body.size();
    kept_.insert(key, r);
    keptBytes_ += r->body.size();
}

std::shared_ptr<const Reply> AnswerCache::get(const QString& key, const LiveReader::State& state,
                                              const std::function<std::shared_ptr<Reply>()>& build) {
    if (auto r = kept(key, state.serial))
        return r;
    Making* m = tMaking;
    // The serial is compared too, so a making of one state does not answer for the same key in
    // another.
    const bool ours = m && m->key == key && m->state->serial == state.serial;
    if (ours && m->done) {
        if (m->error)
            std::rethrow_exception(m->error);
        return m->reply;
    }
    // A pool thread passes this test for any key, so an answer that needs another one builds it on
    // the spot instead of queueing for a thread of the pool it occupies.
    if (!tBuilds)
        throw NotKept{key};
    std::shared_ptr<Reply> r = build();
    r->etag = '"' + state.version.toLatin1() + '"';
    keep(key, state.serial, r);
    if (ours)
        m->reply = r;
    return r;
}

std::shared_ptr<AnswerCache::Making> AnswerCache::ask(const QString& key,
                                                      std::shared_ptr<const LiveReader::State> state,
                                                      const QByteArray& client, std::function<void()> make) {
    std::lock_guard lock(mutex_);
    // The same key in a newer state is a making of its own. An existing one is shared even with
    // other clients and counts only against the client who asked first; this holds before the
    // limit or a stop is looked at.
    const auto id = std::pair{state->serial, key};
    if (const auto it = makings_.find(id); it != makings_.end())
        return it->second;
    if (stopping_ || waiting_[client] >= limits_.waitingPerClient)
        return nullptr;
    auto m = std::make_shared<Making>();
    m->key = key;
    m->state = std::move(state);
    m->client = client;
    m->make = std::move(make);
    makings_.emplace(id, m);
    line_.push_back(m);
    ++waiting_[client];
    changed_.notify_all();
    return m;
}

bool AnswerCache::await(Making& making, const std::function<void()>& whileLocked,
                        std::function<void()> onDone) {
    std::lock_guard lock(mutex_);
    if (making.done)
        return false;
    // Runs before the waiter is registered and under the same lock, so onDone cannot overtake it.
    // It must not call back into functions that take this mutex, which is not recursive.
    whileLocked();
    making.waiters.push_back(std::move(onDone));
    return true;
}

bool AnswerCache::isDone(const Making& making) {
    std::lock_guard lock(mutex_);
    return making.done;
}

// The first in line whose client has fewer than his share under way: a client who asked for
// many answers does not hold up the others' few.
std::shared_ptr<AnswerCache::Making> AnswerCache::pick() {
    // With a share of 2 and a line of A, A, B while two makings of A run, B is taken and both of
    // A's keep their places. Taking one moves it from the client's waiting count to his running
    // count.
    for (auto it = line_.begin(); it != line_.end(); ++it) {
        if (const auto r = running_.find((*it)->client);
            r != running_.end() && r->second >= limits_.makingsPerClient)
            continue;
        auto m = *it;
        line_.erase(it);
        if (--waiting_[m->client] == 0)
            waiting_.erase(m->client);
        ++running_[m->client];
        return m;
    }
    return nullptr;
}

void AnswerCache::work() {
    tBuilds = true;
    LiveReader::Sources sources;
    sources.parameters = &reader_.parameters();
    quint64 generation = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        std::shared_ptr<Making> m;
        // The condition itself takes a making out of the line when it succeeds. On a stop it
        // returns before pick() is called, so m stays null and the thread ends.
        changed_.wait(lock, [&] { return stopping_ || (!entering_ && (m = pick())); });
        if (stopping_ && !m) {
            --working_;
            changed_.notify_all();
            return;
        }
        ++busy_;
        try {
            // A null scope also leads here, so after a failed enterState() the next making tries
            // again.
            if (m->state->serial > scopeSerial_ || !scope_) {
                // Into the newer state once the makings of the older one have ended.
                entering_ = true;
                // busy_ includes this thread, so 1 means that no other making is under way. The
                // wait releases the lock, and entering_ keeps the others from picking new work
                // meanwhile.
                changed_.wait(lock, [&] { return busy_ == 1; });
                entering_ = false;
                enterState(*m->state);
                changed_.notify_all();
            }
            // Each thread has its own data sources and binds them to the database again only when
            // it has been reopened since this thread's last making.
            if (generation != databaseGeneration_) {
                sources.dataKorax.setDatabase(database_);
                sources.dataKorax1.setDatabase(database_);
                generation = databaseGeneration_;
            }
            sources.koraxVers = m->state->koraxVers;
            lock.unlock();
            {
                const Handed making(m.get());
                const LiveReader::ReadHere here(sources);
                m->make();
            }
            lock.lock();
        } catch (...) {
            // A failure in make() arrives without the lock and one in enterState() with it; the
            // bookkeeping below needs it held in both cases.
            if (!lock.owns_lock())
                lock.lock();
            m->error = std::current_exception();
        }
        --busy_;
        ++made_;
        if (--running_[m->client] == 0)
            running_.erase(m->client);
        finish(m, lock);
    }
}

void AnswerCache::enterState(const LiveReader::State& state) {
    // The scope refers to the database, so it goes first. If opening fails below, it stays null.
    scope_.reset();
    scopeSerial_ = state.serial;
    // Another file put in place of the one opened (copied over, restored): open it anew.
    const jet::FileStamp file = jet::FileStamp::of(reader_.path());
    if (!database_ || file.inode != fileInode_ || file.device != fileDevice_) {
        database_.reset();
        ++databaseGeneration_;
        database_ = db::DataSource::openOwn(reader_.path());
        fileInode_ = file.inode;
        fileDevice_ = file.device;
    }
    scope_ = std::make_unique<db::ReadScope>(*database_, db::ReadScope::Reading::Following);
}

void AnswerCache::finish(const std::shared_ptr<Making>& m, std::unique_lock<std::mutex>& lock) {
    if (!m->reply && !m->error)
        m->error =
            std::make_exception_ptr(base::DbError(QStringLiteral("Die Antwort wurde nicht erstellt.")));
    m->done = true;
    // Taken out of the map, so that an ask after a failure starts a new making instead of getting
    // the failed one.
    if (const auto it = makings_.find({m->state->serial, m->key}); it != makings_.end() && it->second == m)
        makings_.erase(it);
    std::vector<std::function<void()>> waiters = std::move(m->waiters);
    m->make = nullptr;
    // Waiters are called without the lock, so they may call the cache again. It is taken back
    // afterwards because the callers go on under it.
    lock.unlock();
    for (const auto& w : waiters)
        w();
    lock.lock();
    changed_.notify_all();
}

} // namespace korax::server
