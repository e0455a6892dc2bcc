// The strict readings of what a user or a client gives: --listen and a race id in a path.

#include "base/db_error.h"
#include "platform/network.h"
#include "server/listen_address.h"
#include "server/routes.h"

#include <gtest/gtest.h>

using namespace korax::server;

// Each row is parsed on its own: a refused text must throw DbError, an accepted one must yield the
// expected flags, family and port.
TEST(ListenAddress, TakesIpv4LocalhostAndBracketedIpv6AndNothingElse) {
    struct Case {
        const char* text;
        bool valid;
        bool loopback;
        bool any;
        // In refused rows the flags, family and port are fillers that the loop never compares.
        int family;
        int port;
    };
    // Rows sit at the edges: port 0 is accepted, 65536 is one past 16 bits, and "::1:8080" without
    // brackets could itself be read as a whole IPv6 address.
    const Case cases[] = {
        {"127.0.0.1:8080", true, true, false, AF_INET, 8080},
        {"localhost:80", true, true, false, AF_INET, 80},
        {"0.0.0.0:8080", true, false, true, AF_INET, 8080},
        {"192.168.1.20:0", true, false, false, AF_INET, 0},
        {"[::1]:8080", true, true, false, AF_INET6, 8080},
        {"[::]:8080", true, false, true, AF_INET6, 8080},
        {"127.0.0.1", false, false, false, 0, 0},
        {"127.0.0.1:", false, false, false, 0, 0},
        {":8080", false, false, false, 0, 0},
        {"127.0.0.1:65536", false, false, false, 0, 0},
        {"127.0.0.1:-1", false, false, false, 0, 0},
        {"127.0.0.1:80x", false, false, false, 0, 0},
        {"::1:8080", false, false, false, 0, 0},
        {"[127.0.0.1]:80", false, false, false, 0, 0},
        {"256.0.0.1:80", false, false, false, 0, 0},
        {"example.org:80", false, false, false, 0, 0},
        {"", false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.valid) {
            EXPECT_THROW(ListenAddress::parse(QString::fromLatin1(c.text)), korax::base::DbError);
            continue;
        }
        const ListenAddress a = ListenAddress::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(a.loopback, c.loopback);
        EXPECT_EQ(a.any, c.any);
        EXPECT_EQ(a.address.ss_family, c.family);
        // The port sits in a family-specific struct and in network byte order: 8080 is 0x1F90,
        // which a little-endian machine reads here as 0x901F, or 36895, until ntohs swaps it.
        const quint16 port = c.family == AF_INET ? reinterpret_cast<const sockaddr_in&>(a.address).sin_port
                                                 : reinterpret_cast<const sockaddr_in6&>(a.address).sin6_port;
        EXPECT_EQ(ntohs(port), c.port);
    }
    // A single address gives its own page address; every address gives at least loopback.
    EXPECT_EQ(pageAddresses(ListenAddress::parse(QStringLiteral("[::1]:0")), 8080),
              QStringList{QStringLiteral("http://[::1]:8080/")});
    // The page's port comes from the second argument, 81, not from the parsed 0. Only containment
    // is checked, as the other addresses depend on the machine.
    EXPECT_TRUE(pageAddresses(ListenAddress::parse(QStringLiteral("0.0.0.0:0")), 81)
                    .contains(QStringLiteral("http://127.0.0.1:81/")));
}

TEST(RaceId, IsAWholeNumberWrittenOneWay) {
    // An empty optional means refused, which keeps it distinct from 0, a valid id. The range is
    // that of qint32: 2147483647 passes, 2147483648 doesn't.
    const std::pair<const char*, std::optional<qint32>> cases[] = {
        {"17", 17},
        {"0", 0},
        {"-3", -3},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<qint32>::min()},
        {"2147483648", {}},
        {"017", {}},
        {"+17", {}},
        {"-0", {}},
        {"17.0", {}},
        {"1e3", {}},
        {" 17", {}},
        {"17 ", {}},
        {"", {}},
        {"-", {}},
        {"١٧", {}},
        {"99999999999", {}},
    };
    for (const auto& [text, id] : cases) {
        SCOPED_TRACE(text);
        // Decoded as UTF-8 so that the row of Arabic-Indic digits arrives as real Unicode digits,
        // which must still be refused.
        EXPECT_EQ(parseRaceId(QString::fromUtf8(text)), id);
    }
}
