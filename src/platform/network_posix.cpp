/*
 * Lists the machine's addresses and prepares, closes and probes server sockets through the POSIX
 * calls. The functions keep no state of their own, but prepareSockets() changes settings of the
 * whole process, so it belongs before the serving starts.
 */
#include "platform/network.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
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
        // An interface without an address has a null ifa_addr; one with several addresses comes up
        // once for each.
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
    // Every viewer of the live board holds a socket: the soft limit on open files (often 1,024)
    // is raised as far as the system lets this process.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        // Only the soft limit moves, which needs no privilege: 1,024 under a hard limit of 4,096
        // becomes 4,096.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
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

bool peerClosed(std::intptr_t socket) {
    char byte;
    const ssize_t n = ::recv(int(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // Zero bytes mean an orderly close. The three excluded errors mean nothing to read yet or an
    // interrupted call, not a broken connection. The peek leaves a waiting byte for the real
    // reader.
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace korax::platform
