#include "server/serve.h"

#include "base/message_text.h"
#include "platform/stop_signals.h"
#include "server/http_server.h"
#include "server/listen_address.h"
#include "server/live_reader.h"
#include "server/qr_code.h"
#include "server/routes.h"

#include <QDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace korax::server {

namespace {

// How long a stop waits for the answers being made on the pool: a service manager waits for
// the end, a user at the terminal too.
constexpr std::chrono::milliseconds kStopWithin{1500};

// A making that still runs (the statistics of a large archive take seconds) is not waited for:
// the process ends, and the making with it. The server writes nothing, so nothing is lost. Its
// thread reads through the answer store, the routes and the reader, and through statics of the
// libraries it uses, so neither they nor anything of the process may be destroyed under it:
// the process ends without unwinding.
[[noreturn]] void endLeavingMakings() {
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

void serve(const ServeOptions& options, QTextStream& out) {
    const ListenAddress listen = ListenAddress::parse(options.listen);

    // Before any thread starts: the request to stop is taken by wait() below alone.
    platform::StopWait stop;
    platform::prepareSockets();

    LiveReader reader(options.databasePath, options.parameters);
    reader.start();

    Routes routes(reader);
    routes.setSeasonRules(options.season);
    HttpServer http(routes, reader);
    http.start(listen.socketAddress());
    // The port is known once the socket is open; the share page shows the addresses.
    const QStringList addresses = pageAddresses(listen, http.port());
    // Each address's archive and its live board, the board for the TV and the phones alike.
    QVector<web::ShareLink> links;
    for (const QString& a : addresses)
        for (const QString& page : {a, a + QStringLiteral("live")})
            links.push_back(web::ShareLink{page, qrCode(page)});
    routes.setShareLinks(links);
    reader.setOnChange([&http] { http.wake(); });

    out << "Korax2Web liest „" << base::forMessage(QDir::toNativeSeparators(options.databasePath))
        << "“, nur lesend.\n";
    for (const QString& a : addresses)
        out << "Erreichbar unter " << a << '\n';
    if (!listen.loopback)
        out << "Achtung: Die Seiten sind für alle in diesem Netz sichtbar.\n";
    out << "Beenden mit Strg+C.\n";
    out.flush();

    stop.wait();
    const auto until = std::chrono::steady_clock::now() + kStopWithin;
    out << "Beende den Server …\n";
    out.flush();
    reader.setOnChange({});
    http.stop();
    reader.stop();
    const bool poolEnded = routes.answers().stop(until);
    out << "Server beendet.\n";
    out.flush();
    if (!poolEnded)
        endLeavingMakings();
}

} // namespace korax::server
