// What the server does with what a client sends: a table of bad requests over raw sockets,
// many connections at once, slow clients, the safety headers, conditional requests, the event
// stream, and a file that goes away and comes back.

#include "db/data_source.h"
#include "race/lock_file.h"
#include "server/server_fixture.h"
#include "server/server_harness.h"
#include "server/test_socket.h"
#include "support/cli_run.h"
#include "support/watchdog.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

using namespace korax;
using namespace korax::server::test;

namespace {

// The tests of this class share one server and one database file, made once for the suite, and
// leave the file as it is. Tests that change the file or need other limits start a server of their
// own.
class ServerRequests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fixture_ = new korax::test::RaceFixture(2);
        addRaces(*fixture_);
        path_ = new QString(fixture_->write());
        server_ = new TestServer(*path_);
    }
    // The server goes first, while the path and the fixture that wrote its file still exist.
    static void TearDownTestSuite() {
        delete server_;
        delete path_;
        delete fixture_;
    }
    static quint16 port() { return server_->port(); }

    // Asks on a new connection, so it shows that the server still accepts clients after what a
    // test did to it.
    static void stillServes() {
        const Response r = get(port(), "/api/live");
        EXPECT_EQ(r.status, 200) << "the server keeps serving";
    }

    // Static because the suite's set-up and tear-down are static; pointers, so that nothing is
    // built before the set-up runs.
    static korax::test::RaceFixture* fixture_;
    static QString* path_;
    static TestServer* server_;
};

korax::test::RaceFixture* ServerRequests::fixture_ = nullptr;
QString* ServerRequests::path_ = nullptr;
TestServer* ServerRequests::server_ = nullptr;

// Builds the bytes of a GET. The headers must end in \r\n, since the blank line that closes the
// head is added right behind them. Without "Connection: close" among them the server may keep the
// connection open after its answer.
QByteArray request(const QByteArray& target, const QByteArray& headers = "Host: t\r\n") {
    return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}

// One row of the table: the bytes to send and the outcomes that count as right. Several statuses
// are allowed where the answer may depend on how far the server reads before it gives up.
struct BadRequest {
    const char* name;
    QByteArray bytes;
    std::set<int> statuses;  // 0: the server may just close the connection
    bool incomplete = false; // no line end: the server may wait for the rest (and drop it later)
};

TEST_F(ServerRequests, BadRequestsGetTheirStatusOrAreDropped) {
    const QByteArray longPath = "/" + QByteArray(9000, 'a');
    QByteArray manyHeaders = "Host: t\r\n";
    for (int i = 0; i < 40; ++i)
        manyHeaders += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(500, 'b') + "\r\n";
    const std::vector<BadRequest> table = {
        {"request line over 8 KB", request(longPath), {414}},
        {"request line of 200 KB", request("/" + QByteArray(200000, 'a')), {414, 0}},
        {"query that makes the line too long", request("/?jahr=" + QByteArray(9000, '1')), {414}},
        {"headers over 16 KB", request("/api/live", manyHeaders), {431}},
        {"one header of 100 KB",
         request("/api/live", "Host: t\r\nX-Big: " + QByteArray(100000, 'c') + "\r\n"),
         {431, 0}},
        {"no headers at all (HTTP/1.1 needs Host)", "GET / HTTP/1.1\r\n\r\n", {400}},
        {"percent sign without digits", request("/%zz"), {400}},
        {"percent sign at the end", request("/api/races/%4"), {400}},
        // Taken too, as a name may hold one: no race has this number.
        {"encoded NUL", request("/rennen/1%00"), {404}},
        // libmicrohttpd reads the target up to the NUL: this asks for "/".
        {"raw NUL in the line", QByteArray("GET /\0x HTTP/1.1\r\nHost: t\r\n\r\n", 29), {400, 0, 200}},
        // Taken, as names may hold one; no route has this one, and no header takes the path.
        {"control character encoded", request("/%0d%0aSet-Cookie:x"), {404}},
        {"bytes that are no UTF-8", request("/rennen/%ff%fe"), {400}},
        {"bad percent-encoding in the query", request("/?jahr=%g1"), {400}},
        {"dot-dot", request("/../../etc/passwd"), {404, 400}},
        {"encoded dot-dot", request("/%2e%2e/%2e%2e/etc/passwd"), {404}},
        {"dot-dot after a route", request("/rennen/%2e%2e/%2e%2e/etc/passwd"), {404}},
        {"a file name", request("/trakondatv1.mdb"), {404}},
        {"race id with leading zero", request("/rennen/017"), {404}},
        {"race id with plus", request("/rennen/+17"), {404}},
        {"race id minus zero", request("/rennen/-0"), {404}},
        {"race id past 32 bits", request("/api/races/99999999999"), {404}},
        {"race id with a fraction", request("/api/races/17.0"), {404}},
        {"race id with a trailing slash", request("/rennen/17/"), {404}},
        {"unknown race", request("/api/races/4711"), {404}},
        {"laps after a negative number", request("/api/races/17/laps?after=-1"), {400}},
        {"laps after a word", request("/api/races/17/laps?after=abc"), {400}},
        {"POST", "POST /api/live HTTP/1.1\r\nHost: t\r\nContent-Length: 2\r\n\r\n{}", {405, 413}},
        {"DELETE", "DELETE /rennen/17 HTTP/1.1\r\nHost: t\r\n\r\n", {405}},
        {"OPTIONS *", "OPTIONS * HTTP/1.1\r\nHost: t\r\n\r\n", {405, 400}},
        {"GET with a body", request("/api/live", "Host: t\r\nContent-Length: 5\r\n") + "hello", {413}},
        {"GET with a chunked body",
         request("/api/live", "Host: t\r\nTransfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n",
         {413, 400}},
        {"HTTP/0.9", "GET /\r\n", {0, 400, 505}},
        {"HTTP/2 preface", QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"), {0, 400, 505}},
        {"HTTP/3.0", "GET / HTTP/3.0\r\nHost: t\r\n\r\n", {0, 400, 505}},
        {"TLS hello", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), {0, 400}, true},
        {"header without colon", request("/api/live", "Host: t\r\nNonsense\r\n"), {400, 0}},
        {"nothing at all", QByteArray(), {0}},
    };
    for (const BadRequest& c : table) {
        SCOPED_TRACE(c.name);
        QElapsedTimer t;
        t.start();
        const Response r = parse(exchange(port(), c.bytes, 3000));
        if (!c.incomplete) {
            EXPECT_LT(t.elapsed(), 2900) << "answered or dropped, not left hanging";
        }
        EXPECT_TRUE(c.statuses.count(r.status)) << "status " << r.status;
        if (r.status >= 400 && r.status != 505 && !r.body.isEmpty() &&
            r.headers.value("content-type").contains("json")) {
            const QJsonDocument d = QJsonDocument::fromJson(r.body);
            EXPECT_FALSE(d.object().value("error").toString().isEmpty()) << r.body.toStdString();
        }
    }
    stillServes();
}

// What the library would refuse with a bare page of its own is refused by the server, in the
// type of what was asked for: JSON under /api/, a page elsewhere, with the safety headers; the
// forms that proxies and careless links send are taken.
TEST_F(ServerRequests, EveryRefusalIsTheServersOwnAndOddFormsAreTaken) {
    const QByteArray close = "Connection: close\r\n";
    QByteArray manyHeaders = "Host: t\r\n" + close;
    for (int i = 0; i < 40; ++i)
        manyHeaders += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(500, 'b') + "\r\n";
    QByteArray thousand = "/api/races?";
    for (int i = 0; i < 1000; ++i)
        thousand += "p" + QByteArray::number(i) + "=1&";
    struct Case {
        const char* name;
        QByteArray bytes;
        int status;
        bool json;
    };
    const QByteArray hostClose = "Host: t\r\n" + close;
    for (const Case& c : {
             Case{"a 60 KB address", request("/api/" + QByteArray(60000, 'a'), hostClose), 414, true},
             Case{"a 60 KB address of a page", request("/" + QByteArray(60000, 'a'), hostClose), 414, false},
             Case{"headers over 16 KB", request("/api/live", manyHeaders), 431, true},
             Case{"no Host", request("/api/live", close), 400, true},
             Case{"two Hosts", request("/fahrer", "Host: a\r\nHost: b\r\n" + close), 400, false},
             Case{"a body", request("/api/live", "Host: t\r\nContent-Length: 5\r\n" + close) + "hello", 413,
                  true},
             Case{"a thousand parameters", request(thousand, hostClose), 400, true},
             Case{"POST to a page", "POST /fahrer HTTP/1.1\r\n" + hostClose + "\r\n", 405, false},
             Case{"absolute form", request("http://127.0.0.1/api/races", hostClose), 200, true},
             Case{"absolute form, upper case", request("HTTP://localhost:8080/api/races", hostClose), 200,
                  true},
             Case{"a dot segment", request("/./api/races", hostClose), 200, true},
             Case{"empty segments", request("//api//races", hostClose), 200, true},
             Case{"a trailing slash", request("/api/races/", hostClose), 404, true},
             Case{"HTTP/1.0 without Host", "GET /api/live HTTP/1.0\r\n\r\n", 200, true},
         }) {
        SCOPED_TRACE(c.name);
        QElapsedTimer t;
        t.start();
        const Response r = parse(exchange(port(), c.bytes, 3000, false, true));
        EXPECT_LT(t.elapsed(), 2000) << "answered at once";
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.headers.value("content-type"),
                  c.json ? "application/json; charset=utf-8" : "text/html; charset=utf-8");
        EXPECT_EQ(r.headers.value("content-security-policy"), "default-src 'self'");
        EXPECT_EQ(r.headers.value("x-content-type-options"), "nosniff");
        if (c.json && c.status >= 400)
            EXPECT_FALSE(QJsonDocument::fromJson(r.body).object().value("error").toString().isEmpty());
    }
    // HEAD of the event stream: the GET's status and headers, no body.
    const auto headers = [](Response r) {
        r.headers.remove("date");
        r.headers.remove("connection"); // the HEAD was asked with "close"
        return r.headers;
    };
    const RawSocket fd = connectFrom(port());
    sendAll(fd, request("/api/events"));
    const Response stream =
        parse(readUntil(fd, 3000, [](const QByteArray& b) { return b.contains("\r\n\r\n"); }));
    closeSocket(fd);
    const QByteArray head =
        exchange(port(), "HEAD /api/events HTTP/1.1\r\n" + hostClose + "\r\n", 3000, false, true);
    EXPECT_EQ(parse(head).status, 200);
    EXPECT_EQ(headers(parse(head)), headers(stream));
    EXPECT_TRUE(head.endsWith("\r\n\r\n")) << "no body";
}

TEST_F(ServerRequests, MethodsOtherThanGetAndHeadAre405WithAllow) {
    for (const QByteArray method : {"POST", "PUT", "DELETE", "PATCH", "TRACE", "CONNECT"}) {
        SCOPED_TRACE(method.toStdString());
        // No body is sent, even for POST and PUT, so the refusal can only come from the method and
        // not from the size of a body.
        const Response r = get(port(), "/api/live", {}, method);
        EXPECT_EQ(r.status, 405);
        EXPECT_EQ(r.headers.value("allow"), "GET, HEAD");
        EXPECT_EQ(QJsonDocument::fromJson(r.body).object().value("error").toString(),
                  QStringLiteral("Nur GET und HEAD sind erlaubt."));
    }
}

// The list mixes pages, API answers, static files and two paths that give 404, because the headers
// must not depend on which branch of the server made the answer.
TEST_F(ServerRequests, EveryAnswerCarriesTheSafetyHeaders) {
    for (const QByteArray path :
         {"/", "/live", "/teilen", "/rennen/17", "/api/live", "/api/races", "/app.js", "/style.css",
          "/icon.svg", "/farben.css", "/gibtsnicht", "/api/races/4711"}) {
        SCOPED_TRACE(path.toStdString());
        const Response r = get(port(), path);
        EXPECT_TRUE(r.status == 200 || r.status == 404) << r.status;
        EXPECT_EQ(r.headers.value("content-security-policy"), "default-src 'self'");
        EXPECT_EQ(r.headers.value("x-content-type-options"), "nosniff");
        EXPECT_EQ(r.headers.value("referrer-policy"), "no-referrer");
    }
    EXPECT_EQ(QJsonDocument::fromJson(get(port(), "/api/races/4711").body).object().value("error").toString(),
              QStringLiteral("Dieses Rennen gibt es nicht."));
    // The report is the exception: its policy also lets styles inside the page apply. Scripts
    // still fall under default-src 'self', so inline ones stay blocked.
    EXPECT_EQ(get(port(), "/rennen/17/bericht.htm").headers.value("content-security-policy"),
              "default-src 'self'; style-src 'self' 'unsafe-inline'");
}

TEST_F(ServerRequests, HeadAnswersWithoutBodyAndTagsAnswerNotModified) {
    const Response full = get(port(), "/api/live");
    const QByteArray raw =
        exchange(port(), "HEAD /api/live HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    const Response head = parse(raw);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.value("content-length").toLongLong(), full.body.size());
    EXPECT_TRUE(raw.endsWith("\r\n\r\n")) << "no body after the headers";

    const QByteArray tag = full.headers.value("etag");
    ASSERT_FALSE(tag.isEmpty());
    const Response same = get(port(), "/api/live", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.isEmpty());
    EXPECT_EQ(get(port(), "/api/live", "If-None-Match: \"other\"\r\n").status, 200);
    EXPECT_EQ(get(port(), "/api/live", "If-None-Match: \"other\", W/" + tag + "\r\n").status, 304);
    // Pages made from the file carry the same version.
    const QByteArray pageTag = get(port(), "/rennen/17").headers.value("etag");
    EXPECT_EQ(pageTag, tag);
    EXPECT_EQ(get(port(), "/rennen/17", "If-None-Match: " + pageTag + "\r\n").status, 304);
    // A 304 carries the headers of the 200 it stands for: the report's inline styles, the type.
    for (const QByteArray path : {"/rennen/17/bericht.htm", "/api/races", "/rennen/17"}) {
        SCOPED_TRACE(path.toStdString());
        Response ok = get(port(), path);
        Response notModified = get(port(), path, "If-None-Match: " + ok.headers.value("etag") + "\r\n");
        EXPECT_EQ(notModified.status, 304);
        for (const QByteArray name :
             {"content-security-policy", "content-type", "x-content-type-options", "etag"})
            EXPECT_EQ(notModified.headers.value(name), ok.headers.value(name)) << name.toStdString();
    }
}

TEST_F(ServerRequests, PipelinedAndHalfClosedRequestsAreAnswered) {
    const QByteArray two = "GET /api/races HTTP/1.1\r\nHost: t\r\n\r\nGET /api/live HTTP/1.1\r\nHost: t\r\n"
                           "Connection: close\r\n\r\n";
    const QByteArray raw = exchange(port(), two, 5000, false, true);
    EXPECT_EQ(raw.count("HTTP/1.1 200 OK"), 2) << "both, in order";
    EXPECT_LT(raw.indexOf("\"name\""), raw.indexOf("\"race_id\""));
    // The client says it will send nothing more, then waits for the answer.
    const Response halfClosed = parse(exchange(port(), request("/api/live"), 5000, true));
    EXPECT_EQ(halfClosed.status, 200);
    // Answers made on the pool, asked so by one client at once: each comes or is told when to
    // come back; none is dropped.
    std::vector<std::future<Response>> asks;
    for (int i = 0; i < 6; ++i)
        asks.push_back(std::async(std::launch::async, [i] {
            return parse(exchange(port(), request("/api/races/" + QByteArray::number(5000 + i)), 5000, true));
        }));
    int answered = 0;
    for (auto& ask : asks) {
        const Response r = ask.get();
        answered += r.status == 404;
        if (r.status != 404) {
            EXPECT_EQ(r.status, 503);
            EXPECT_FALSE(r.headers.value("retry-after").isEmpty());
        }
    }
    EXPECT_GE(answered, 1);
}

// A thousand connections from forty clients at once: each is answered, those beyond the
// limit at once with 503 and when to come back, none left without an answer.
TEST_F(ServerRequests, AThousandConnectionsAtOnceAreServedOrToldToComeBack) {
    korax::test::Watchdog watchdog(std::chrono::seconds(120));
    if (!allowOpenFiles(1400))
        GTEST_SKIP() << "this system allows fewer than the 1,400 open files that the test needs";

    std::vector<RawSocket> fds;
    for (int i = 0; i < 1000; ++i)
        if (const RawSocket fd = connectFrom(port(), 0x7F000010 + quint32(i % 40)); fd != kNoSocket)
            fds.push_back(fd);
    const QByteArray req = request("/api/live", "Host: t\r\nConnection: close\r\n");
    for (RawSocket fd : fds)
        sendAll(fd, req);
    int answered = 0, busy = 0;
    for (RawSocket fd : fds) {
        const Response r = parse(readUntil(fd, 20000, [](const QByteArray&) { return false; }));
        closeSocket(fd);
        if (r.status == 200)
            ++answered;
        else if (r.status == 503 && r.headers.value("retry-after").toInt() > 0)
            ++busy;
        else
            ADD_FAILURE() << "status " << r.status;
    }
    EXPECT_EQ(answered + busy, int(fds.size()));
    EXPECT_GE(answered, 250) << "about as many as the server takes at once (earlier tests may hold a few)";
    stillServes();
}

TEST_F(ServerRequests, ASlowClientIsDropped) {
    korax::test::Watchdog watchdog(std::chrono::seconds(60));
    server::Limits limits;
    limits.slowClientSeconds = 2;
    TestServer slow(*path_, {}, limits);
    TestSocket fd(slow.port());
    ASSERT_TRUE(fd.connected());
    // One byte of a header every half second: never silent, never done.
    fd.send("GET /api/live HTTP/1.1\r\nHost: t\r\nX-Slow: ");
    QElapsedTimer t;
    t.start();
    bool closed = false;
    while (t.elapsed() < 15000 && !closed) {
        if (fd.send("a") != 1)
            closed = true;
        if (fd.readable(500)) {
            char buf[256];
            closed = fd.receive(buf, sizeof buf) <= 0;
        }
    }
    EXPECT_TRUE(closed);
    EXPECT_LT(t.elapsed(), 6000) << "dropped soon after the limit";
    EXPECT_EQ(get(slow.port(), "/api/live").status, 200);
}

// The event stream sends the state at once and each new one as the file changes; a file that
// goes away gives 503 on every page with a German message, and its return serves again.
TEST(ServerFile, ChangesArePushedAndAMissingFileIs503UntilItIsBack) {
    korax::test::Watchdog watchdog(std::chrono::seconds(60));
    korax::test::RaceFixture first(2), second(2);
    addRaces(first);
    addRaces(second, 5);
    const QString path = first.write();
    const QString grown = second.write();
    TestServer server(path);

    // The stream, read on a socket of its own.
    auto fd = std::make_unique<TestSocket>(server.port());
    ASSERT_TRUE(fd->connected());
    fd->send(request("/api/events"));
    QByteArray stream;
    const auto readUntil = [&](int events, int ms) {
        QElapsedTimer t;
        t.start();
        while (stream.count("\ndata: ") + stream.startsWith("data: ") < events && t.elapsed() < ms) {
            if (fd->readable(100)) {
                char buf[65536];
                const qint64 n = fd->receive(buf, sizeof buf);
                if (n <= 0)
                    break;
                stream.append(buf, n);
            }
        }
        return stream.count("data: ");
    };
    ASSERT_GE(readUntil(1, 3000), 1);
    EXPECT_TRUE(stream.startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(stream.contains("text/event-stream"));
    EXPECT_TRUE(stream.contains("retry: 1000"));

    // The race program writes more laps: the file's pages change in place.
    QElapsedTimer seen;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QFile g(grown);
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        ASSERT_EQ(f.write(g.readAll()), g.size());
    }
    seen.start();
    ASSERT_GE(readUntil(2, 5000), 2);
    EXPECT_LT(seen.elapsed(), 1000) << "within one second of the change";
    const QByteArray last = stream.mid(stream.lastIndexOf("data: ") + 6).split('\n').front();
    const QJsonObject live = QJsonDocument::fromJson(last).object();
    EXPECT_EQ(liveLane(live, 2).value("laps").toInt(), 7);
    EXPECT_EQ(get(server.port(), "/api/live").body, last);
    fd.reset();

    // Gone: 503 everywhere, pages in HTML, the API in JSON.
    const QString away = path + QStringLiteral(".weg");
    ASSERT_TRUE(QFile::rename(path, away));
    QElapsedTimer t;
    t.start();
    while (get(server.port(), "/api/live").status != 503 && t.elapsed() < 3000)
        QThread::msleep(20);
    const Response api = get(server.port(), "/api/live");
    EXPECT_EQ(api.status, 503);
    EXPECT_TRUE(QJsonDocument::fromJson(api.body).object().value("error").toString().contains(
        QStringLiteral("ist nicht vorhanden")));
    for (const QByteArray p : {"/", "/live", "/rennen/17", "/api/races", "/api/races/17/laps"}) {
        const Response r = get(server.port(), p);
        EXPECT_EQ(r.status, 503) << p.toStdString();
    }
    // The page names the file, not where it lies, and reloads itself: /live comes back by itself.
    for (const QByteArray p : {"/", "/live"}) {
        const QByteArray page = get(server.port(), p).body;
        EXPECT_TRUE(page.contains("nicht vorhanden"));
        EXPECT_TRUE(page.contains(QFileInfo(path).fileName().toUtf8()));
        EXPECT_FALSE(page.contains(QFileInfo(path).absolutePath().toUtf8())) << "no path of the server's";
        EXPECT_TRUE(page.contains("<meta http-equiv=\"refresh\" content=\"5\">"));
    }
    EXPECT_FALSE(api.body.contains(QFileInfo(path).absolutePath().toUtf8()));
    // A folder in its place is named as such, not as missing.
    ASSERT_TRUE(QDir().mkdir(path));
    t.restart();
    while (!get(server.port(), "/api/live").body.contains("sondern ein Ordner") && t.elapsed() < 3000)
        QThread::msleep(20);
    EXPECT_TRUE(get(server.port(), "/api/live").body.contains("ist keine Datei, sondern ein Ordner"));
    ASSERT_TRUE(QDir().rmdir(path));

    // Back: served again.
    ASSERT_TRUE(QFile::rename(away, path));
    t.restart();
    while (get(server.port(), "/api/live").status != 200 && t.elapsed() < 3000)
        QThread::msleep(20);
    EXPECT_EQ(get(server.port(), "/api/races/20").status, 200);
}

} // namespace

// The race program's part played by `simulate`: laps appended in place while the server reads.
// The board moves to the new race, its standings never lose a lap, and once the race is over
// they hold every lap a fresh read of the file finds.
TEST(ServerFile, FollowsARaceThatSimulateDrives) {
    korax::test::Watchdog watchdog(std::chrono::seconds(120));
    QTemporaryDir dir;
    const korax::test::CliRun demo = korax::test::runCli(
        {QStringLiteral("demo"), dir.filePath(QStringLiteral("d"))}, dir.path(), dir.path());
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    const QString db = dir.filePath(QStringLiteral("d/trakondatv1.mdb"));
    TestServer server(db);
    const int before =
        QJsonDocument::fromJson(get(server.port(), "/api/live").body).object().value("race_id").toInt();

    QProcess simulate;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORAX2WEB_SETTINGS_DIR"), dir.path());
    simulate.setProcessEnvironment(env);
    simulate.start(QStringLiteral(KORAX_CLI_PATH),
                   {QStringLiteral("--db"), db, QStringLiteral("simulate"), QStringLiteral("--lanes"),
                    QStringLiteral("4"), QStringLiteral("--minutes"), QStringLiteral("1"),
                    QStringLiteral("--runs"), QStringLiteral("2"), QStringLiteral("--speed"),
                    QStringLiteral("30")});
    ASSERT_TRUE(simulate.waitForStarted());
    qint64 seen = 0;
    int states = 0;
    const auto total = [](const QJsonObject& live) {
        qint64 laps = 0;
        return live.value("lap_rows").toInteger();
    };
    while (simulate.state() != QProcess::NotRunning) {
        simulate.waitForFinished(100);
        const Response r = get(server.port(), "/api/live");
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
        const QJsonObject live = QJsonDocument::fromJson(r.body).object();
        ASSERT_FALSE(live.isEmpty()) << r.body.toStdString();
        if (live.value("race_id").toInt() == before)
            continue;
        const qint64 laps = total(live);
        EXPECT_GE(laps, seen) << "a lap went missing";
        seen = laps;
        ++states;
    }
    ASSERT_EQ(simulate.exitCode(), 0) << simulate.readAllStandardError().toStdString();
    EXPECT_GT(states, 3);

    QThread::msleep(500);
    const QJsonObject last = QJsonDocument::fromJson(get(server.port(), "/api/live").body).object();
    const int race = last.value("race_id").toInt();
    EXPECT_NE(race, before);
    korax::db::DataSource fresh;
    fresh.setDatabaseName(db);
    fresh.setRecordSource(korax::db::Query::from(QStringLiteral("zeittab"))
                              .where(QStringLiteral("RennenID"), korax::base::Value::int32(race)));
    fresh.refresh();
    qint64 rows = 0;
    for (; !fresh.eof(); fresh.moveNext())
        ++rows;
    EXPECT_GT(rows, 0);
    EXPECT_EQ(total(last), rows);
    // The race is over: the board's standings are the Wertung of the race's page, row for row.
    EXPECT_TRUE(last.value("standings_are_results").toBool());
    const QJsonArray results =
        QJsonDocument::fromJson(get(server.port(), "/api/races/" + QByteArray::number(race)).body)
            .object()
            .value("results")
            .toArray();
    const QJsonArray standings = last.value("standings").toArray();
    ASSERT_EQ(standings.size(), results.size());
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QJsonObject s = standings[i].toObject(), r = results[i].toObject();
        EXPECT_EQ(s.value("place"), r.value("place"));
        EXPECT_EQ(s.value("driver"), r.value("driver"));
        EXPECT_EQ(s.value("laps").toDouble(), r.value("laps").toDouble());
        EXPECT_EQ(s.value("time").toDouble(), r.value("time").toDouble());
    }
    EXPECT_EQ(
        QJsonDocument::fromJson(get(server.port(), "/api/races/" + QByteArray::number(race) + "/laps").body)
            .object()
            .value("total")
            .toInteger(),
        rows);
}

// The race program closes without writing to the database: only its lock file goes, and the
// board moves on from the race under way.
TEST(ServerFile, TheBoardSeesTheRaceProgramClose) {
    korax::test::RaceFixture f(2);
    f.race(1, "Hauptlauf", "02.03.2019", "18:00");
    f.result(1, "Anna", 1);
    f.result(1, "Bernd", 2);
    f.stintWithLaps(1, 1, 1, 1, "Anna", {5.0});
    f.stint(1, 1, 1, 2, "Bernd");
    const QString path = f.write();
    // Written long ago: the reader trusts the file's stamp and has no cause to read it again.
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        written.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    written.close();
    auto lock = std::make_unique<race::LockFileEntry>(path, QStringLiteral("Rennprogramm"));
    const TestServer server(path);
    const auto liveState = [&] {
        return QJsonDocument::fromJson(get(server.port(), "/api/live").body)
            .object()
            .value("state")
            .toString();
    };
    EXPECT_EQ(liveState(), QStringLiteral("running"));
    lock.reset();
    QElapsedTimer waited;
    waited.start();
    while (liveState() == QStringLiteral("running") && waited.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_EQ(liveState(), QStringLiteral("aborted"));
}

TEST(ServerFile, ADamagedFileIs503UntilItIsWholeAgain) {
    korax::test::Watchdog watchdog(std::chrono::seconds(60));
    korax::test::RaceFixture f(2);
    addRaces(f);
    const QString path = f.write();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Kept in memory for the repair at the end, since the damage overwrites the only copy on disk.
    const QByteArray whole = file.readAll();
    TestServer server(path);
    ASSERT_EQ(get(server.port(), "/api/live").status, 200);

    // Every page but the header overwritten: no table can be read.
    file.seek(4096);
    // The filler covers the size less 4,096 bytes, so the file keeps its length and only its
    // content tells of the damage.
    file.write(QByteArray(whole.size() - 4096, '\xA5'));
    // The file stays open in this test, so the bytes must leave QFile's buffer here; the server
    // would otherwise still read the sound pages.
    file.flush();
    QElapsedTimer t;
    t.start();
    while (get(server.port(), "/api/live").status != 503 && t.elapsed() < 5000)
        QThread::msleep(20);
    const Response damaged = get(server.port(), "/rennen/17");
    EXPECT_EQ(damaged.status, 503);
    EXPECT_TRUE(QString::fromUtf8(damaged.body).contains(QStringLiteral("kann nicht gelesen werden")))
        << damaged.body.toStdString();
    // The same failure seen through the API: the text is checked on the page above, here only that
    // the JSON carries one.
    EXPECT_FALSE(QJsonDocument::fromJson(get(server.port(), "/api/races").body)
                     .object()
                     .value("error")
                     .toString()
                     .isEmpty());

    file.seek(0);
    file.write(whole);
    file.flush();
    t.restart();
    // The same server has to recover without a restart, so a failed read must not keep it from
    // trying again.
    while (get(server.port(), "/api/live").status != 200 && t.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_EQ(get(server.port(), "/rennen/17").status, 200);
}

// Changes that leave the file's size and time as they were still show on the board: one whose
// time was put back (its status change tells), and one written through a mapping a moment
// after the file's times last changed, which leaves the times alone until the system writes the
// pages back: a stamp of a file changed within the last second does not vouch for it.
TEST(ServerFile, AChangeThatKeepsSizeAndTimeShows) {
    korax::test::Watchdog watchdog(std::chrono::seconds(120));
    korax::test::RaceFixture f2(2), f7(2), f8(2);
    addRaces(f2);
    addRaces(f7, 5);
    addRaces(f8, 6);
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString path = f2.write();
    const QHash<int, QByteArray> withLaps = {
        {2, bytesOf(path)}, {7, bytesOf(f7.write())}, {8, bytesOf(f8.write())}};
    ASSERT_EQ(withLaps[2].size(), withLaps[7].size());
    ASSERT_EQ(withLaps[2].size(), withLaps[8].size());
    // Written an hour ago: the stamp vouches for the file from the first read on.
    const QDateTime written = QDateTime::currentDateTime().addSecs(-3600);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    TestServer server(path);
    const auto lanesLaps = [&] {
        const QJsonObject live = QJsonDocument::fromJson(get(server.port(), "/api/live").body).object();
        return liveLane(live, 2).value("laps").toInt();
    };
    ASSERT_EQ(lanesLaps(), 2);
    uchar* mapped = file.map(0, file.size());
    ASSERT_NE(mapped, nullptr);

    enum class How { InPlaceTimePutBack, Mapped };
    const struct {
        const char* name;
        How how;
        int laps;
    } steps[] = {
        {"written in place, its time put back", How::InPlaceTimePutBack, 7},
        {"written through a mapping: the first write sets the times", How::Mapped, 8},
        {"written through the mapping again: the times stay", How::Mapped, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const QByteArray& bytes = withLaps[step.laps];
        if (step.how == How::InPlaceTimePutBack) {
            ASSERT_TRUE(file.seek(0));
            ASSERT_EQ(file.write(bytes), bytes.size());
            ASSERT_TRUE(file.flush());
            ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
        } else {
            // A moment after the board showed the last change: no second look soon after a read
            // finds it by chance.
            QThread::msleep(300);
            std::memcpy(mapped, bytes.constData(), size_t(bytes.size()));
        }
        // The reader looks again after a pause that grows with its last read, so a busy machine
        // (sanitizers, two cores, other tests) may take a few seconds; how soon is the benchmark's.
        QElapsedTimer t;
        t.start();
        while (lanesLaps() != step.laps && t.elapsed() < 20000)
            QThread::msleep(20);
        EXPECT_EQ(lanesLaps(), step.laps);
    }
    file.unmap(mapped);
}
