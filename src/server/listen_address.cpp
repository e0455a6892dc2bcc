/*
 * Turns a HOST:PORT text into a socket address ready for listening, and a listening address into
 * the links under which a browser finds the pages. Parsing settles the address family, the bare
 * host text and the loopback and wildcard flags together; the link list later relies on the family
 * and the wildcard flag. Host names other than localhost are refused, not looked up.
 */
#include "server/listen_address.h"

#include "base/db_error.h"
#include "base/message_text.h"

#include <algorithm>
#include <cstring>

namespace korax::server {

namespace {

base::DbError badAddress(const QString& given) {
    return base::DbError(
        QStringLiteral("Ungültige Adresse „%1“: erwartet HOST:PORT, etwa 127.0.0.1:8080 oder "
                       "0.0.0.0:8080.")
            .arg(base::forMessage(given)));
}

QString url(const QString& host, bool v6, quint16 port) {
    return QStringLiteral("http://%1:%2/")
        .arg(v6 ? QLatin1Char('[') + host + QLatin1Char(']') : host)
        .arg(port);
}

} // namespace

ListenAddress ListenAddress::parse(const QString& hostPort) {
    // The last colon splits, so [::1]:8080 yields [::1] and 8080; no colon (-1) or an empty host
    // (0) is refused.
    const qsizetype colon = hostPort.lastIndexOf(u':');
    if (colon <= 0)
        throw badAddress(hostPort);
    QString host = hostPort.left(colon);
    const QString portText = hostPort.mid(colon + 1);
    // Five digits at most keep the number well within uint; 99999 still gets this far and falls to
    // the range check.
    bool ok = !portText.isEmpty() && portText.size() <= 5 &&
              std::all_of(portText.begin(), portText.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const uint port = ok ? portText.toUInt(&ok) : 0;
    if (!ok || port > 65535)
        throw badAddress(hostPort);
    ListenAddress a;
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    a.host = host;
    const QByteArray h = host.toLatin1();
    if (!bracketed) {
        auto* in = reinterpret_cast<sockaddr_in*>(&a.address);
        in->sin_family = AF_INET;
        in->sin_port = htons(quint16(port));
        if (host.contains(u':') || inet_pton(AF_INET, h.constData(), &in->sin_addr) != 1)
            throw badAddress(hostPort);
        // In host byte order the top byte is the first number, so all of 127.x.x.x counts as
        // loopback.
        const quint32 ip = ntohl(in->sin_addr.s_addr);
        a.loopback = (ip >> 24) == 127;
        a.any = ip == 0;
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&a.address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(quint16(port));
        if (inet_pton(AF_INET6, h.constData(), &in6->sin6_addr) != 1)
            throw badAddress(hostPort);
        a.loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
        a.any = IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr);
    }
    return a;
}

// The port comes separately because the parsed one may be 0, which no link can use.
QStringList pageAddresses(const ListenAddress& listen, quint16 port) {
    const bool v6 = listen.address.ss_family == AF_INET6;
    if (!listen.any)
        return {url(listen.host, v6, port)};
    QStringList loopback, others;
    for (const platform::InterfaceAddress& i : platform::interfaceAddresses(listen.address.ss_family)) {
        if (v6 && i.text.startsWith(QLatin1String("fe80")))
            continue; // link-local needs a zone that no link can carry
        (i.loopback ? loopback : others).append(url(i.text, v6, port));
    }
    loopback.removeDuplicates();
    others.removeDuplicates();
    return loopback + others;
}

} // namespace korax::server
