// korax2web-cli serve as a user starts it: what it prints, the stored settings and --set, the
// refusals, and the clean end on SIGINT and SIGTERM (on Windows Ctrl+C).

#include "server/server_fixture.h"
#include "server/server_harness.h"
#include "server/test_socket.h"
#include "support/cli_run.h"
#include "support/stop_request.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

using namespace korax;
using namespace korax::server::test;

namespace {

// The server started as a process; its port once it printed its address.
struct ServeProcess {
    // If an ASSERT ends a test before stop(), the destructor of QProcess kills the server, so none
    // outlives its test.
    QProcess process;
    // Standard output only: first the text up to the ready line, then what stop() adds.
    QString printed;
    // Stays 0 if no address was found in the output; the tests check that before they connect.
    quint16 port = 0;

    // Blocks until the server is ready. The settings directory goes in through the environment, so
    // a test decides which stored settings the server finds.
    ServeProcess(const QStringList& args, const QString& settingsDir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORAX2WEB_SETTINGS_DIR"), settingsDir);
        process.setProcessEnvironment(env);
        korax::test::allowStopRequests(process);
        process.start(QStringLiteral(KORAX_CLI_PATH), args);
        process.waitForStarted();
        // Output may come in pieces, so it is collected until the ready line is in it. The 10 s
        // apply to each wait, not to the sum; a server that ends early or falls silent also ends
        // the loop.
        while (!printed.contains(QStringLiteral("Beenden mit Strg+C.")) && process.waitForReadyRead(10000))
            printed += QString::fromUtf8(process.readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/")).match(printed);
        if (m.hasMatch())
            port = quint16(m.captured(1).toUInt());
    }

    // The -1 from before stop() would pass a check for "less than 2000", so read this only after
    // stop().
    qint64 stopMs = -1; // from the request to the end

    // The exit code after the signal, with what it printed on the way out.
    int stop(int signal) {
        // A request that cannot be delivered would leave the wait below to run its full 10 s. The
        // killed process counts as crashed and gives -1, which no test accepts.
        if (!korax::test::requestStop(process.processId(), signal))
            process.kill();
        QElapsedTimer t;
        t.start();
        process.waitForFinished(10000);
        stopMs = t.elapsed();
        // Read after the wait, so that the farewell line is included; the tests look for it at the
        // very end of the text.
        printed += QString::fromUtf8(process.readAllStandardOutput());
        // An exit code means something only after a normal exit; -1 keeps a crash apart from the
        // expected 0.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

// GoogleTest builds a new object for each test, so each has its own database and its own empty
// settings directory, and an ini file written in one test does not reach another.
class ServeCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The races must be in the fixture before write() makes the database file from it.
        addRaces(fixture_);
        db_ = fixture_.write();
    }
    korax::test::RaceFixture fixture_{2};
    QString db_;
    QTemporaryDir settings_;
};

// SIGTERM (on Windows Ctrl+C) ends the server at once, also with viewers of the event stream that
// never leave.
TEST_F(ServeCommand, EndsWithinTwoSecondsWithFiftyViewers) {
    // Port 0 lets the system pick a free one, so the test needs no fixed port; the real one comes
    // from the output.
    ServeProcess serve({QStringLiteral("--db"), db_, QStringLiteral("serve"), QStringLiteral("--listen"),
                        QStringLiteral("127.0.0.1:0")},
                       settings_.path());
    ASSERT_NE(serve.port, 0) << serve.printed.toStdString();
    std::vector<RawSocket> viewers;
    for (int i = 0; i < 50; ++i) {
        const RawSocket fd = connectFrom(serve.port);
        ASSERT_NE(fd, kNoSocket);
        sendAll(fd, "GET /api/events HTTP/1.1\r\nHost: t\r\n\r\n");
        // Waiting for the first event makes sure that the stream is open before the signal comes.
        // readUntil() also returns at its time limit, hence the second look at the bytes.
        ASSERT_TRUE(readUntil(fd, 5000, [](const QByteArray& b) {
                        return b.contains("\ndata: ");
                    }).contains("data: "));
        viewers.push_back(fd);
    }
    // The fifty sockets are still open here; closing them earlier would take away the case under
    // test.
    EXPECT_EQ(serve.stop(SIGTERM), 0);
    EXPECT_LT(serve.stopMs, 2000);
    EXPECT_TRUE(serve.printed.endsWith(QStringLiteral("Server beendet.\n"))) << serve.printed.toStdString();
    for (RawSocket fd : viewers)
        closeSocket(fd);
    // Nothing answers there any more.
    const RawSocket late = connectFrom(serve.port);
    EXPECT_EQ(late, kNoSocket);
    closeSocket(late);
}

TEST_F(ServeCommand, PrintsItsAddressesWarnsBeyondLoopbackAndEndsCleanly) {
    // A server ends with its signal, so each round starts a new one.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ServeProcess all({QStringLiteral("--db"), db_, QStringLiteral("serve"), QStringLiteral("--listen"),
                          QStringLiteral("0.0.0.0:0")},
                         settings_.path());
        ASSERT_NE(all.port, 0) << all.printed.toStdString();
        EXPECT_TRUE(all.printed.contains(
            QStringLiteral("Achtung: Die Seiten sind für alle in diesem Netz sichtbar.")));
        EXPECT_TRUE(all.printed.contains(QStringLiteral("nur lesend")));
        EXPECT_EQ(get(all.port, "/api/live").status, 200);
        // The share page lists the addresses it printed, each also with the live board, and
        // gives no loopback hint where others can reach the server.
        const QByteArray share = get(all.port, "/teilen").body;
        EXPECT_TRUE(share.contains(QStringLiteral("http://127.0.0.1:%1/").arg(all.port).toUtf8()));
        EXPECT_TRUE(share.contains(QStringLiteral("http://127.0.0.1:%1/live").arg(all.port).toUtf8()));
        EXPECT_FALSE(share.contains("--listen 0.0.0.0:8080"));
        // Must come before the check of the last line, since stop() is what appends it to the
        // text.
        EXPECT_EQ(all.stop(signal), 0);
        EXPECT_TRUE(all.printed.endsWith(QStringLiteral("Server beendet.\n"))) << all.printed.toStdString();
    }

    ServeProcess local({QStringLiteral("--db"), db_, QStringLiteral("serve"), QStringLiteral("--listen"),
                        QStringLiteral("127.0.0.1:0")},
                       settings_.path());
    ASSERT_NE(local.port, 0);
    EXPECT_FALSE(local.printed.contains(QStringLiteral("Achtung")));
    // On loopback alone no phone can use the codes: the page says how to open the server.
    EXPECT_TRUE(get(local.port, "/teilen").body.contains("<code>--listen 0.0.0.0:8080</code>"));
    // The board carries the code of its own address in a corner.
    const QByteArray board = get(local.port, "/live").body;
    EXPECT_TRUE(board.contains("class=\"live-qr\"><svg class=\"qr\""));
    EXPECT_TRUE(
        board.contains(QStringLiteral("http://127.0.0.1:%1/live</figcaption>").arg(local.port).toUtf8()));
    EXPECT_EQ(local.stop(SIGTERM), 0);
}

// The file sets Farbe2 and the option sets Farbe1. Both must show in the pages; which one wins for
// the same key is not tested here.
TEST_F(ServeCommand, TakesTheStoredSettingsAndSet) {
    QFile ini(settings_.filePath(QStringLiteral("KORAX2WEB.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Parameter]\nFarbe2=#123456\nSpuren=2\n");
    // Closing writes the buffered text to disk; the server starts only afterwards and so finds it.
    ini.close();
    ServeProcess s({QStringLiteral("--db"), db_, QStringLiteral("serve"), QStringLiteral("--listen"),
                    QStringLiteral("127.0.0.1:0"), QStringLiteral("--set"), QStringLiteral("Farbe1=#ABCDEF")},
                   settings_.path());
    ASSERT_NE(s.port, 0) << s.printed.toStdString();
    const QByteArray css = get(s.port, "/farben.css").body;
    EXPECT_TRUE(css.contains(".spur1{background:#ABCDEF;"));
    EXPECT_TRUE(css.contains(".spur2{background:#123456;"));
    const QJsonObject live = QJsonDocument::fromJson(get(s.port, "/api/live").body).object();
    // The JSON must give lane 2 the same stored colour as the style sheet.
    EXPECT_EQ(liveLane(live, 2).value("colour").toString(), QStringLiteral("#123456"));
    // Race 17 drove two lanes: two lanes of fastest laps.
    EXPECT_EQ(QJsonDocument::fromJson(get(s.port, "/api/races/17").body)
                  .object()
                  .value("fastest_laps")
                  .toArray()
                  .size(),
              2);
    EXPECT_EQ(s.stop(SIGINT), 0);
}

TEST_F(ServeCommand, RefusesWhatItCannotServe) {
    struct Case {
        const char* name;
        QStringList args;
        // 1 where the database or the address cannot be used, 2 where a setting or an option is
        // unknown.
        int exitCode;
        // A part of the expected error output. The cases with exit code 2 leave it empty, and then
        // the exit code alone decides.
        QString message;
    };
    // Lies in the test's own temporary directory and is never created, so it is sure to be
    // missing.
    const QString missing = settings_.filePath(QStringLiteral("gibtsnicht.mdb"));
    // The address cases name a good database, so the refusal can only come from the address. 70000
    // is above 65535; cut to 16 bits it would pass as port 4464.
    const std::vector<Case> cases = {
        {"no such database",
         {QStringLiteral("--db"), missing, QStringLiteral("serve")},
         1,
         QStringLiteral("nicht gefunden")},
        {"address without port",
         {QStringLiteral("--db"), db_, QStringLiteral("serve"), QStringLiteral("--listen"),
          QStringLiteral("127.0.0.1")},
         1,
         QStringLiteral("Ungültige Adresse")},
        {"port out of range",
         {QStringLiteral("--db"), db_, QStringLiteral("serve"), QStringLiteral("--listen"),
          QStringLiteral("127.0.0.1:70000")},
         1,
         QStringLiteral("Ungültige Adresse")},
        {"host name",
         {QStringLiteral("--db"), db_, QStringLiteral("serve"), QStringLiteral("--listen"),
          QStringLiteral("example.org:80")},
         1,
         QStringLiteral("Ungültige Adresse")},
        {"unknown setting",
         {QStringLiteral("--db"), db_, QStringLiteral("serve"), QStringLiteral("--set"),
          QStringLiteral("Farbe9=#000000")},
         2,
         QString()},
        {"unknown option",
         {QStringLiteral("--db"), db_, QStringLiteral("serve"), QStringLiteral("--port"),
          QStringLiteral("80")},
         2,
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These runs are expected to end by themselves, so no ServeProcess with its wait for a
        // ready line is needed.
        const korax::test::CliRun r = korax::test::runCli(c.args, settings_.path(), settings_.path());
        // EXPECT instead of ASSERT lets the remaining cases run after one fails; the trace names
        // the failed one.
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

} // namespace
