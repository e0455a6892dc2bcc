#pragma once

#include "platform/network.h"

#include <QString>
#include <QStringList>

namespace korax::server {

// HOST:PORT as --listen takes it: an IPv4 address, "localhost", or an IPv6 address in
// brackets ("[::1]:8080"); port 0 lets the system choose.
struct ListenAddress {
    sockaddr_storage address{};
    QString host; // as given (without brackets)
    bool loopback = false;
    bool any = false; // 0.0.0.0 or ::: every address of this machine

    // Throws db::DbError with a German message for anything else.
    static ListenAddress parse(const QString& hostPort);
    const sockaddr* socketAddress() const { return reinterpret_cast<const sockaddr*>(&address); }
};

// The addresses at which the pages can be reached: for an address that means every interface,
// each of this machine's addresses (loopback first); otherwise the one given.
QStringList pageAddresses(const ListenAddress& listen, quint16 port);

} // namespace korax::server
