/*
 * Does the socket work through Winsock and the IP helper library. Winsock has to be started by
 * prepareSockets() before the other socket functions are used. Address listing copies each address
 * out as text, while probing a peer combines a select that does not wait with a one-byte peek.
 */
#include "platform/network.h"

#include <iphlpapi.h>
#include <vector>

namespace korax::platform {

// GetAdaptersAddresses in place of getifaddrs: the unicast addresses of every adapter that is up.
QList<InterfaceAddress> interfaceAddresses(int family) {
    QList<InterfaceAddress> out;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    // On overflow the call writes the size it needs into size, and the next round allocates that
    // much. Adapters can appear between two calls, so one retry may not be enough; three rounds
    // bound the loop.
    for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        rc = GetAdaptersAddresses(ULONG(family),
                                  GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (rc != NO_ERROR)
        return out;
    // The list's nodes and socket addresses lie inside buffer, which must stay alive and unresized
    // during the walk.
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp)
            continue;
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
            const sockaddr* sa = u->Address.lpSockaddr;
            if (!sa || sa->sa_family != family)
                continue;
            char text[INET6_ADDRSTRLEN] = {};
            const void* raw =
                family == AF_INET6
                    ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr)
                    : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
            if (inet_ntop(family, raw, text, sizeof text))
                out.append({QString::fromLatin1(text), a->IfType == IF_TYPE_SOFTWARE_LOOPBACK});
        }
    }
    return out;
}

void prepareSockets() {
    // A static's initializer runs once, even with several threads calling, so repeated calls do
    // not start the library again.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

bool hasEpoll() {
    return false;
}

void closeSocket(std::intptr_t socket) {
    closesocket(SOCKET(socket));
}

void shutdownSocket(std::intptr_t socket) {
    shutdown(SOCKET(socket), SD_BOTH);
}

bool peerClosed(std::intptr_t socket) {
    // Look first: a peek on a socket with nothing to read would wait where the socket blocks.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(SOCKET(socket), &readable);
    timeval now{0, 0};
    // Winsock ignores the first argument, and the zero timeout makes the call return at once. A
    // closed connection counts as readable, so it passes on to the peek below.
    const int ready = select(0, &readable, nullptr, nullptr, &now);
    if (ready == 0)
        return false;
    if (ready == SOCKET_ERROR)
        return true;
    char byte;
    const int n = recv(SOCKET(socket), &byte, 1, MSG_PEEK);
    if (n == 0)
        return true;
    if (n == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        // A reset connection, for example, counts as closed; a socket that would block or an
        // interrupted call does not.
        return error != WSAEWOULDBLOCK && error != WSAEINTR;
    }
    return false;
}

} // namespace korax::platform
