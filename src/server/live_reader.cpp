#include "server/live_reader.h"

#include "base/db_error.h"
#include "base/message_text.h"
#include "db/database.h"
#include "db/file_lookup.h"
#include "jet/jet_file.h"
#include "live/live_board.h"
#include "race/lock_file.h"
#include "race/schema.h"
#include "web/api_json.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <future>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korax::server {

namespace {

// How often the file's stamp is looked at; a change shows within this time and one read.
constexpr int kPollMs = 50;
// A stamp that cannot vouch for the file (a network share's, whose times lag behind what a
// read sees, or one of a file written within the last second, whose clock may have left the
// times of a later write as they were) leaves a change possible that it does not show: such
// a file is read again after this pause, or after so many times the last read's time, so that
// reads which find nothing new take at most a fiftieth of the reader's time.
constexpr qint64 kUnsureReadMs = 250;
constexpr qint64 kUnsurePace = 49;
// A poll waits for requests being answered, but not longer than this.
constexpr int kPollOverdueMs = 250;
// After a read the memory it took goes back to the system once the server has been quiet this
// long: the threads' heaps would otherwise keep the peak of the last busy minute.
constexpr int kTrimAfterMs = 1000;

void giveBackMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
// A read that fails while the race program writes is tried again on the next look; after
// this many in a row the file counts as damaged until it changes.
constexpr int kFailuresForDamage = 5;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

thread_local LiveReader::Sources* tReadHere = nullptr;

} // namespace

LiveReader::ReadHere::ReadHere(Sources& sources) : previous_(tReadHere) {
    tReadHere = &sources;
}

LiveReader::ReadHere::~ReadHere() {
    tReadHere = previous_;
}

struct LiveReader::Job {
    std::function<QByteArray(Sources&)> work;
    std::promise<QByteArray> done;
};

LiveReader::LiveReader(QString path, session::Parameters parameters)
    : path_(std::move(path)), parameters_(std::move(parameters)),
      nonce_(QString::number(QDateTime::currentMSecsSinceEpoch(), 36)) {
    sources_.parameters = &parameters_;
    auto first = std::make_shared<State>();
    first->message = QStringLiteral("Die Datenbank wird gelesen.");
    first->liveJson = web::errorJson(first->message);
    state_ = std::move(first);
}

LiveReader::~LiveReader() {
    stop();
}

void LiveReader::start() {
    poll();
    thread_ = std::thread([this] { loop(); });
}

void LiveReader::stop() {
    {
        std::lock_guard lock(jobMutex_);
        stopping_ = true;
    }
    jobReady_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::shared_ptr<const LiveReader::State> LiveReader::state() const {
    std::lock_guard lock(stateMutex_);
    return state_;
}

void LiveReader::setOnChange(std::function<void()> onChange) {
    std::lock_guard lock(stateMutex_);
    onChange_ = std::move(onChange);
}

QByteArray LiveReader::read(const std::function<QByteArray(Sources&)>& work) {
    if (tReadHere)
        return work(*tReadHere);
    auto job = std::make_shared<Job>();
    job->work = work;
    std::future<QByteArray> result = job->done.get_future();
    {
        std::lock_guard lock(jobMutex_);
        if (stopping_)
            throw base::DbError(QStringLiteral("Der Server wird beendet."));
        jobs_.push_back(job);
    }
    jobReady_.notify_all();
    return result.get();
}

void LiveReader::loop() {
    qint64 nextPoll = nowMs() + kPollMs;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(jobMutex_);
            jobReady_.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(0, nextPoll - nowMs())),
                               [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                for (auto& j : jobs_)
                    j->done.set_exception(
                        std::make_exception_ptr(base::DbError(QStringLiteral("Der Server wird beendet."))));
                jobs_.clear();
                return;
            }
            if (!jobs_.empty()) {
                job = jobs_.front();
                jobs_.pop_front();
            }
        }
        // Requests first: a look at the file can wait a little for them.
        if (!job || nowMs() >= nextPoll + kPollOverdueMs) {
            if (nowMs() >= nextPoll) {
                poll();
                nextPoll = nowMs() + kPollMs;
            }
        }
        if (!job) {
            if (trimAtMs_ && nowMs() >= trimAtMs_) {
                trimAtMs_ = 0;
                giveBackMemory();
            }
            continue;
        }
        trimAtMs_ = nowMs() + kTrimAfterMs;
        try {
            open();
            const db::ReadScope scope(sources_.database(), db::ReadScope::Reading::Following);
            job->done.set_value(job->work(sources_));
        } catch (...) {
            job->done.set_exception(std::current_exception());
        }
    }
}

void LiveReader::poll() {
    const jet::FileStamp file = jet::FileStamp::of(path_);
    if (!file.present()) {
        // The file's name only: the public sees no path of the server's.
        const QString name = base::forMessage(QFileInfo(path_).fileName());
        const QString kind = jet::nonFileKind(path_);
        const QString missing =
            kind.isEmpty()
                ? QStringLiteral("Die Datenbank „%1“ ist nicht vorhanden.").arg(name)
                : QStringLiteral("Die Datenbank „%1“ ist keine Datei, sondern %2.").arg(name, kind);
        if (state()->message != missing) {
            sources_.close();
            good_ = {};
            failed_ = {};
            unavailable(missing);
        }
        return;
    }
    // The stamp taken before the last read, as the database's reader trusts it: where it
    // vouches that nothing changed since, there is nothing to read; where it is the same but
    // cannot vouch for the file, the file is read again now and then.
    const jet::FileStamp& read = state()->available ? good_ : failed_;
    // The race program's lock file tells whether its newest race is still being run: when only
    // it comes or goes, the board changes all the same.
    const jet::FileStamp lock = jet::FileStamp::of(db::findFileIgnoringCase(race::lockFileName(path_)));
    const bool lockChanged = !lock.sameAs(lock_);
    lock_ = lock;
    if (!lockChanged && (file.unchangedSince(read) || (file.sameAs(read) && nowMs() < unsureReadAtMs_)))
        return;
    // Another file in its place (copied over, restored): open it anew.
    if (file.inode != good_.inode || file.device != good_.device) {
        sources_.close();
    }
    const qint64 startedMs = nowMs();
    refresh(file, !file.sameAs(good_));
    unsureReadAtMs_ = nowMs() + std::max(kUnsureReadMs, (nowMs() - startedMs) * kUnsurePace);
}

void LiveReader::refresh(const jet::FileStamp& file, bool fileChanged) {
    try {
        open();
        // Following, as a reader beside the race program: of a table asked for by a value, the
        // rows asked for and a digest of each page are kept, so that the next read decodes only
        // the pages that changed and an idle server holds little of the file.
        const db::ReadScope scope(sources_.database(), db::ReadScope::Reading::Following);
        const int vers = sources_.detectKoraxVers();
        const live::LiveBoard board = live::liveBoard(sources_);
        web::LiveMeta meta;
        meta.farben = parameters_.farbe;
        const QByteArray content = web::liveJson(board, meta);
        failures_ = 0;
        good_ = file;
        // Once a second at least, also while the file is read again and again.
        if (!trimAtMs_)
            trimAtMs_ = nowMs() + kTrimAfterMs;
        const auto current = state();
        if (!fileChanged && current->available && content == lastContent_)
            return;
        lastContent_ = content;
        auto next = nextState();
        next->available = true;
        next->koraxVers = vers;
        meta.version = next->version;
        meta.changedAt = next->changedAt;
        next->liveJson = web::liveJson(board, meta);
        publish(std::move(next));
    } catch (const base::DbError& e) {
        // Half-written pages: the next look tries again; a file that stays unreadable is damaged.
        if (++failures_ >= kFailuresForDamage) {
            failed_ = file;
            good_ = {};
            const QString message =
                QStringLiteral("Die Datenbank kann nicht gelesen werden: ") + forPublic(e.message());
            if (state()->message != message)
                unavailable(message);
        }
    }
}

void LiveReader::open() {
    sources_.openOwn(path_);
}

QString LiveReader::forPublic(QString message) const {
    const QString name = QFileInfo(path_).fileName();
    for (const QString& where : {QDir::toNativeSeparators(path_), path_, base::forMessage(path_),
                                 base::forMessage(QDir::toNativeSeparators(path_))})
        if (!where.isEmpty())
            message.replace(where, name);
    return message;
}

std::shared_ptr<LiveReader::State> LiveReader::nextState() const {
    auto next = std::make_shared<State>();
    next->serial = state()->serial + 1;
    next->version = nonce_ + QLatin1Char('-') + QString::number(next->serial);
    next->changedAt = QDateTime::currentDateTime().toString(Qt::ISODate);
    return next;
}

void LiveReader::unavailable(const QString& message) {
    auto next = nextState();
    next->available = false;
    next->message = message;
    next->liveJson = web::errorJson(message);
    lastContent_.clear();
    publish(std::move(next));
}

void LiveReader::publish(std::shared_ptr<State> next) {
    std::function<void()> onChange;
    {
        std::lock_guard lock(stateMutex_);
        state_ = std::move(next);
        onChange = onChange_;
    }
    if (onChange)
        onChange();
}

} // namespace korax::server
