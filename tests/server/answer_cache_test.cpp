// The kept answers and the pool that makes the others: a kept answer while makings hang, one
// making per key, each client's share of the pool, and a failure handed to all who waited.

#include "base/db_error.h"
#include "server/answer_cache.h"
#include "server/server_fixture.h"

#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace korax;
using namespace korax::server;

namespace {

// A gate that makings wait at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int waiting = 0;
    void wait() {
        std::unique_lock lock(mutex);
        ++waiting;
        opened.notify_all();
        opened.wait(lock, [&] { return open; });
    }
    bool waitFor(int n) {
        std::unique_lock lock(mutex);
        return opened.wait_for(lock, std::chrono::seconds(10), [&] { return waiting >= n; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
};

class AnswerCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture = std::make_unique<korax::test::RaceFixture>(2);
        server::test::addRaces(*fixture);
        path = fixture->write();
        reader = std::make_unique<LiveReader>(path, session::Parameters{});
        auto s = std::make_shared<LiveReader::State>();
        s->serial = 1;
        s->version = QStringLiteral("v1");
        s->available = true;
        state = s;
    }

    // Asks for key as an HTTP thread does: the kept answer, or the making that brings it.
    std::shared_ptr<AnswerCache::Making> ask(AnswerCache& cache, const QString& key, const QByteArray& client,
                                             std::function<QByteArray()> body) {
        return cache.ask(key, state, client, [&cache, key, body, s = state] {
            cache.get(key, *s, [&] {
                auto r = std::make_shared<Reply>();
                r->body = body();
                return r;
            });
        });
    }

    // Waits until the making is done.
    static void await(AnswerCache& cache, AnswerCache::Making& m) {
        std::promise<void> done;
        if (cache.await(
                m, [] {}, [&] { done.set_value(); }))
            ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }

    std::unique_ptr<korax::test::RaceFixture> fixture;
    QString path;
    std::unique_ptr<LiveReader> reader;
    std::shared_ptr<const LiveReader::State> state;
};

TEST_F(AnswerCacheTest, AKeptAnswerComesAtOnceWhileEveryThreadOfThePoolIsBusy) {
    AnswerCache cache(*reader, {2, 2, 64});
    auto kept = ask(cache, QStringLiteral("kept"), "a", [] { return QByteArray("kept"); });
    await(cache, *kept);
    Gate gate;
    auto slow1 = ask(cache, QStringLiteral("slow1"), "b", [&] {
        gate.wait();
        return QByteArray("1");
    });
    auto slow2 = ask(cache, QStringLiteral("slow2"), "c", [&] {
        gate.wait();
        return QByteArray("2");
    });
    ASSERT_TRUE(gate.waitFor(2));

    const auto r = cache.get(QStringLiteral("kept"), *state, [] { return std::make_shared<Reply>(); });
    EXPECT_EQ(r->body, "kept");
    EXPECT_EQ(r->etag, "\"v1\"");
    // Not kept, not on the pool: the caller is told to have it made.
    EXPECT_THROW(cache.get(QStringLiteral("other"), *state, [] { return std::make_shared<Reply>(); }),
                 NotKept);
    gate.release();
    await(cache, *slow1);
    await(cache, *slow2);
    EXPECT_EQ(slow2->reply->body, "2");
}

TEST_F(AnswerCacheTest, OneMakingPerKeyAndEachClientAFewAtOnce) {
    AnswerCache cache(*reader, {3, 2, 3});
    Gate gate;
    int made = 0;
    auto first = ask(cache, QStringLiteral("k"), "a", [&] {
        ++made;
        gate.wait();
        return QByteArray("k");
    });
    EXPECT_EQ(ask(cache, QStringLiteral("k"), "b",
                  [&] {
                      ++made;
                      return QByteArray("again");
                  }),
              first)
        << "a later ask of the key waits for the one making";
    auto second = ask(cache, QStringLiteral("k2"), "a", [&] {
        gate.wait();
        return QByteArray();
    });
    ASSERT_TRUE(gate.waitFor(2));
    // The client's third waits in line although a thread of the pool is free; another's runs.
    auto third = ask(cache, QStringLiteral("k3"), "a", [] { return QByteArray("3"); });
    auto other = ask(cache, QStringLiteral("o"), "b", [] { return QByteArray("o"); });
    await(cache, *other);
    EXPECT_FALSE(cache.isDone(*third));
    // Too many in line: refused.
    EXPECT_TRUE(ask(cache, QStringLiteral("k4"), "a", [] { return QByteArray(); }));
    EXPECT_TRUE(ask(cache, QStringLiteral("k5"), "a", [] { return QByteArray(); }));
    EXPECT_FALSE(ask(cache, QStringLiteral("k6"), "a", [] { return QByteArray(); }));
    gate.release();
    await(cache, *first);
    await(cache, *third);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first->reply->body, "k");
    EXPECT_EQ(third->reply->body, "3");
}

TEST_F(AnswerCacheTest, AFailureIsHandedToThoseWhoWaitedAndNotKept) {
    AnswerCache cache(*reader);
    auto failed = cache.ask(QStringLiteral("bad"), state, "a",
                            [] { throw base::DbError(QStringLiteral("Seite halb geschrieben")); });
    ASSERT_TRUE(failed);
    await(cache, *failed);
    {
        const AnswerCache::Handed handed(failed.get());
        EXPECT_THROW(cache.get(QStringLiteral("bad"), *state, [] { return std::make_shared<Reply>(); }),
                     base::DbError);
    }
    EXPECT_FALSE(cache.kept(QStringLiteral("bad"), state->serial));
    // The next ask makes it anew.
    auto again = ask(cache, QStringLiteral("bad"), "a", [] { return QByteArray("ok"); });
    EXPECT_NE(again, failed);
    await(cache, *again);
    EXPECT_EQ(cache.kept(QStringLiteral("bad"), state->serial)->body, "ok");
}

// A stop does not wait for a making that takes long: those in line fail at once, the one under
// way is left to run (the cache lives on until it ends), and a stop without a time waits for it.
TEST_F(AnswerCacheTest, AStopWaitsForALongMakingNoLongerThanItsTime) {
    Gate gate; // outlives the cache, whose end waits for the making at the gate
    AnswerCache cache(*reader, {1, 2, 64});
    auto slow = ask(cache, QStringLiteral("slow"), "a", [&] {
        gate.wait();
        return QByteArray("langsam");
    });
    ASSERT_TRUE(gate.waitFor(1));
    auto inLine = ask(cache, QStringLiteral("later"), "b", [] { return QByteArray(); });
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(cache.stop(begun + std::chrono::milliseconds(100)));
    // Well below the ten seconds the gate would hold a stop that waits.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
    EXPECT_TRUE(cache.isDone(*inLine));
    EXPECT_TRUE(inLine->error);
    EXPECT_FALSE(cache.isDone(*slow));
    EXPECT_FALSE(cache.ask(QStringLiteral("new"), state, "c", [] {}));
    gate.release();
    EXPECT_TRUE(cache.stop());
    EXPECT_EQ(slow->reply->body, "langsam");
}

} // namespace
