#include "platform/network.h"

#include <csignal>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

namespace korax::platform {

QList<InterfaceAddress> interfaceAddresses(int family) {
    QList<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != family)
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw =
            family == AF_INET6
                ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr)
                : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr);
        if (inet_ntop(family, raw, text, sizeof text))
            out.append({QString::fromLatin1(text), (i->ifa_flags & IFF_LOOPBACK) != 0});
    }
    freeifaddrs(list);
    return out;
}

void prepareSockets() {
    std::signal(SIGPIPE, SIG_IGN);
}

bool hasEpoll() {
#if defined(__linux__)
    return true;
#else
    return false;
#endif
}

void closeSocket(std::intptr_t socket) {
    ::close(int(socket));
}

void shutdownSocket(std::intptr_t socket) {
    ::shutdown(int(socket), SHUT_RDWR);
}

} // namespace korax::platform
