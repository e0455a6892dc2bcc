#pragma once

#include "jet/jet_file.h"
#include "race/race_file.h"
#include "session/parameters.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace korax::server {

// The server's one reader of the database: a thread of its own that owns the two data
// sources (on a database of their own, which no other thread's sources share), notices a change of the file
// by its stamp (size, times and identity: a stat, next to nothing), then reads it again as a following
// reader, and runs every other read that a request needs, one at a time, so that each sees one state of the
// file. It never writes to the file or beside it.
class LiveReader {
public:
    // What the server knows of the file now. Each new state has a higher serial.
    struct State {
        quint64 serial = 0;
        QString version;   // changes whenever the file changed
        QString changedAt; // when this reader saw it change, ISO 8601 local time
        bool available = false;
        QString message; // why not, in German
        int koraxVers = 2;
        QByteArray liveJson; // /api/live (or the error) of this state
    };

    // The race file (on a database of the reader's own) and what a read needs besides.
    struct Sources : race::RaceFile {
        const session::Parameters* parameters = nullptr;
    };

    LiveReader(QString path, session::Parameters parameters);
    ~LiveReader();
    LiveReader(const LiveReader&) = delete;
    LiveReader& operator=(const LiveReader&) = delete;

    // Reads the file once, then starts watching it.
    void start();
    void stop();

    std::shared_ptr<const State> state() const;

    // Runs the read on the reader's thread, in one read scope, and returns what it returned.
    // Throws what it threw (a DbError while the file is being written, for example).
    QByteArray read(const std::function<QByteArray(Sources&)>& job);

    // While one lives, read() on this thread runs the job at once on these sources (a pool
    // thread's own, in the read scope that the pool holds) instead of on the reader's thread.
    class ReadHere {
    public:
        explicit ReadHere(Sources& sources);
        ~ReadHere();
        ReadHere(const ReadHere&) = delete;
        ReadHere& operator=(const ReadHere&) = delete;

    private:
        Sources* previous_;
    };

    // Called on the reader's thread after each new state.
    void setOnChange(std::function<void()> onChange);

    const session::Parameters& parameters() const noexcept { return parameters_; }
    const QString& path() const noexcept { return path_; }
    // A message as the public sees it: the file named by its name, not by where it lies on the
    // server.
    QString forPublic(QString message) const;

private:
    struct Job;
    void loop();
    void poll();
    void refresh(const jet::FileStamp& file, bool fileChanged);
    // Binds both sources to one database of the reader's own, unless they have it.
    void open();
    // A state after the current one: the next serial, its version, the time of now.
    std::shared_ptr<State> nextState() const;
    void publish(std::shared_ptr<State> next);
    void unavailable(const QString& message);

    QString path_;
    session::Parameters parameters_;
    Sources sources_;
    QString nonce_;

    mutable std::mutex stateMutex_;
    std::shared_ptr<const State> state_;
    std::function<void()> onChange_;

    std::mutex jobMutex_;
    std::condition_variable jobReady_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool stopping_ = false;
    std::thread thread_;

    // Owned by the reader's thread.
    jet::FileStamp good_;   // taken before the last read without a failure
    jet::FileStamp failed_; // taken before the read that failed for good
    jet::FileStamp lock_;   // of the lock file beside it, at the last look
    int failures_ = 0;
    qint64 unsureReadAtMs_ = 0; // when a file whose stamp cannot vouch for it is read again
    qint64 trimAtMs_ = 0;       // 0: nothing to give back
    QByteArray lastContent_;
};

} // namespace korax::server
