// Each client his share: one address cannot hold every connection, a full house makes room
// by closing idle connections or says 503 at once, a slow download that progresses arrives
// whole, and a crowd of viewers of the event stream leaves the pages their room.

#include "server/server_fixture.h"
#include "server/server_harness.h"
#include "server/test_socket.h"
#include "support/watchdog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

using namespace korax;
using namespace korax::server::test;

namespace {

constexpr quint32 kClientA = 0x7F000002; // 127.0.0.2
constexpr quint32 kClientB = 0x7F000003;

QByteArray request(const QByteArray& path, const QByteArray& more = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: t\r\n" + more + "\r\n";
}

// One request on a new connection from the client; its answer.
Response ask(quint16 port, quint32 client, const QByteArray& path, int timeoutMs = 5000) {
    const RawSocket fd = connectFrom(port, client);
    if (fd == kNoSocket)
        return {};
    sendAll(fd, request(path, "Connection: close\r\n"));
    const Response r = parse(readUntil(fd, timeoutMs, [](const QByteArray& b) { return complete(b); }));
    closeSocket(fd);
    return r;
}

class ServerFairness : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fixture_ = new korax::test::RaceFixture(2);
        addRaces(*fixture_, 20000);
        path_ = new QString(fixture_->write());
    }
    static void TearDownTestSuite() {
        delete path_;
        delete fixture_;
    }
    static korax::test::RaceFixture* fixture_;
    static QString* path_;
};

korax::test::RaceFixture* ServerFairness::fixture_ = nullptr;
QString* ServerFairness::path_ = nullptr;

// Half-sent requests, topped up as they are cut off, hold the client's share and no more: the
// client's next connection is told 503 at once, another client is served at once.
TEST_F(ServerFairness, OneClientCannotLockOutTheOthers) {
    korax::test::Watchdog watchdog(std::chrono::seconds(60));
    server::Limits limits;
    limits.slowClientSeconds = 3;
    TestServer server(*path_, {}, limits);
    std::vector<RawSocket> held;
    const auto topUp = [&] {
        for (auto it = held.begin(); it != held.end();)
            if (!sendAll(*it, "X")) {
                closeSocket(*it);
                it = held.erase(it);
            } else {
                ++it;
            }
        while (held.size() < size_t(limits.perClient) + 8) {
            const RawSocket fd = connectFrom(server.port(), kClientA);
            ASSERT_NE(fd, kNoSocket);
            sendAll(fd, "GET /api/live HTTP/1.1\r\nHost: t\r\nX-Slow: ");
            held.push_back(fd);
        }
    };
    QElapsedTimer t;
    t.start();
    int others = 0;
    while (t.elapsed() < 5000) {
        topUp();
        QThread::msleep(200);
        QElapsedTimer answer;
        answer.start();
        const Response r = ask(server.port(), kClientB, "/api/live");
        EXPECT_EQ(r.status, 200);
        EXPECT_LT(answer.elapsed(), 1000) << "another client is served at once";
        ++others;
    }
    EXPECT_GE(others, 10);
    topUp();
    const Response own = ask(server.port(), kClientA, "/api/live");
    EXPECT_EQ(own.status, 503);
    EXPECT_EQ(own.headers.value("retry-after"), "2");
    EXPECT_EQ(own.headers.value("content-type"), "application/json; charset=utf-8");
    // This machine itself (a proxy in front, through which all come) counts against the total only.
    std::vector<RawSocket> local;
    for (int i = 0; i < limits.perClient + 8; ++i) {
        local.push_back(connectFrom(server.port()));
        sendAll(local.back(), "GET /api/live HTTP/1.1\r\nHost: t\r\nX-Slow: ");
    }
    EXPECT_EQ(ask(server.port(), 0x7F000001, "/api/live").status, 200);
    for (RawSocket fd : held)
        closeSocket(fd);
    for (RawSocket fd : local)
        closeSocket(fd);
}

TEST_F(ServerFairness, AFullHouseClosesIdleConnectionsFirstThenSays503AtOnce) {
    korax::test::Watchdog watchdog(std::chrono::seconds(60));
    server::Limits limits;
    limits.connections = 4;
    TestServer server(*path_, {}, limits);
    // Four clients, each with a connection kept alive after its answer.
    std::vector<RawSocket> idle;
    for (quint32 i = 0; i < 4; ++i) {
        const RawSocket fd = connectFrom(server.port(), 0x7F000010 + i);
        sendAll(fd, request("/api/live"));
        ASSERT_EQ(parse(readUntil(fd, 5000, complete)).status, 200);
        idle.push_back(fd);
    }
    EXPECT_EQ(ask(server.port(), kClientB, "/api/live").status, 200) << "an idle connection made room";
    // The oldest idle one was closed.
    EXPECT_TRUE(readUntil(idle[0], 3000, [](const QByteArray&) { return false; }).isEmpty());
    for (RawSocket fd : idle)
        closeSocket(fd);

    // Four requests under way (half sent): no room, and the answer comes at once.
    std::vector<RawSocket> busy;
    for (quint32 i = 0; i < 4; ++i) {
        const RawSocket fd = connectFrom(server.port(), 0x7F000020 + i);
        sendAll(fd, "GET /api/live HTTP/1.1\r\nHost: t\r\n");
        busy.push_back(fd);
    }
    // Time for the server to take all four on a busy machine.
    QThread::msleep(500);
    QElapsedTimer t;
    t.start();
    const Response r = ask(server.port(), kClientB, "/rennen/20");
    EXPECT_EQ(r.status, 503);
    EXPECT_FALSE(r.headers.value("retry-after").isEmpty());
    // At once: well before the ten seconds after which a silent server would cut the client off.
    EXPECT_LT(t.elapsed(), 5000);
    for (RawSocket fd : busy)
        closeSocket(fd);
}

// A client on weak Wi-Fi reads the laps in bursts, with pauses longer than the limit for
// sending a request: the download progresses, and arrives whole.
TEST_F(ServerFairness, ASlowDownloadThatProgressesArrivesWhole) {
    korax::test::Watchdog watchdog(std::chrono::seconds(90));
    server::Limits limits;
    limits.slowClientSeconds = 1;
    limits.rateWindowSeconds = 3;
    TestServer server(*path_, {}, limits);
    const Response whole = ask(server.port(), kClientB, "/api/races/20/laps");
    ASSERT_EQ(whole.status, 200);
    ASSERT_GT(whole.body.size(), 1000000);

    const int small = 8 * 1024;
    const RawSocket slow = connectFrom(server.port(), kClientA, small);
    sendAll(slow, request("/api/races/20/laps", "Connection: close\r\n"));
    QByteArray got;
    QElapsedTimer t;
    t.start();
    for (int empty = 0; !complete(got) && empty < 2 && t.elapsed() < 60000;) {
        // A burst of at most 256 KB each 1.5 s: about 170 KB a second.
        const QByteArray burst =
            readUntil(slow, 300, [&](const QByteArray& b) { return b.size() >= 256 * 1024; });
        empty = burst.isEmpty() ? empty + 1 : 0;
        got += burst;
        if (!complete(got))
            QThread::msleep(1500);
    }
    closeSocket(slow);
    EXPECT_TRUE(complete(got)) << got.size() << " bytes";
    EXPECT_EQ(parse(got).body, whole.body);
}

// Viewers have their own, larger share: a full house of pages leaves them room, their streams
// leave the pages room, and a viewer who closes his page frees his stream at once.
TEST_F(ServerFairness, ViewersHaveTheirOwnRoomAndAClosedOneFreesItAtOnce) {
    korax::test::Watchdog watchdog(std::chrono::seconds(60));
    server::Limits limits;
    limits.connections = 4;
    limits.streams = 6;
    TestServer server(*path_, {}, limits);
    const auto view = [&](quint32 client) {
        const RawSocket fd = connectFrom(server.port(), client);
        sendAll(fd, request("/api/events"));
        return std::pair{fd, readUntil(fd, 5000, [](const QByteArray& b) { return b.contains("\ndata: "); })};
    };
    std::vector<RawSocket> viewers;
    for (quint32 i = 0; i < 6; ++i) {
        auto [fd, first] = view(0x7F000010 + i);
        EXPECT_TRUE(first.startsWith("HTTP/1.1 200"));
        viewers.push_back(fd);
    }
    // Pages still answer; the seventh viewer is told to come back.
    EXPECT_EQ(ask(server.port(), kClientB, "/api/live").status, 200);
    auto [seventh, refused] = view(kClientB);
    EXPECT_TRUE(refused.startsWith("HTTP/1.1 503")) << refused.left(40).toStdString();
    closeSocket(seventh);

    // Two go away: their streams are free within the sweeper's look (a second, here three).
    closeSocket(viewers[0]);
    closeSocket(viewers[1]);
    QElapsedTimer t;
    t.start();
    int admitted = 0;
    while (admitted < 2 && t.elapsed() < 3000) {
        auto [fd, first] = view(kClientB);
        if (first.startsWith("HTTP/1.1 200")) {
            ++admitted;
            viewers.push_back(fd);
        } else {
            closeSocket(fd);
            QThread::msleep(100);
        }
    }
    EXPECT_EQ(admitted, 2);
    for (size_t i = 2; i < viewers.size(); ++i)
        closeSocket(viewers[i]);
}

// Two thousand viewers at once, from a few addresses: each gets the state and then the change.
TEST_F(ServerFairness, TwoThousandViewersEachGetTheChange) {
    korax::test::Watchdog watchdog(std::chrono::seconds(120));
    constexpr int kViewers = 2000;
    // Each viewer is two sockets in this process: the client's and the server's.
    if (!allowOpenFiles(2 * kViewers + 100))
        GTEST_SKIP() << "this system allows fewer than the open files that the test needs";
    korax::test::RaceFixture first(2);
    addRaces(first);
    const QString path = first.write();
    TestServer server(path);
    std::vector<RawSocket> fds;
    fds.reserve(kViewers);
    // Opened a few at a time from each address, as a crowd arrives.
    for (int i = 0; i < kViewers; ++i) {
        const RawSocket fd = connectFrom(server.port(), 0x7F000010 + quint32(i % 4));
        ASSERT_NE(fd, kNoSocket) << i;
        sendAll(fd, request("/api/events"));
        fds.push_back(fd);
        if (i % 64 == 63)
            QThread::msleep(20);
    }
    int streaming = 0;
    for (RawSocket fd : fds)
        streaming += readUntil(fd, 10000, [](const QByteArray& b) {
                         return b.contains("\ndata: ");
                     }).contains("\ndata: ");
    EXPECT_EQ(streaming, kViewers);
    EXPECT_EQ(ask(server.port(), kClientB, "/api/live").status, 200) << "pages answer beside them";

    korax::test::RaceFixture second(2);
    addRaces(second, 5);
    {
        QFile f(path), g(second.write());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && g.open(QIODevice::ReadOnly));
        f.write(g.readAll());
    }
    int changed = 0;
    for (RawSocket fd : fds) {
        changed +=
            readUntil(fd, 10000, [](const QByteArray& b) { return b.contains("data: "); }).contains("data: ");
        closeSocket(fd);
    }
    EXPECT_EQ(changed, kViewers);
}

} // namespace
