#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// The system's socket types and address functions (sockaddr_storage, inet_pton, htons).
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace korax::platform {

// One of this machine's addresses, as text ("192.168.1.20", "::1").
struct InterfaceAddress {
    QString text;
    bool loopback = false;
};

// This machine's addresses of one family (AF_INET or AF_INET6), in the system's order.
QList<InterfaceAddress> interfaceAddresses(int family);

// A server's sockets: a peer that goes away mid-answer must not end the process (POSIX sends
// SIGPIPE for that; Windows reports it to the call alone), and the sockets are ready for use
// (Windows wants its socket library started first).
void prepareSockets();

// Whether the system has epoll, the readiness interface the HTTP server prefers; without it
// the server waits with select().
bool hasEpoll();

// Closes a socket that the server library handed back.
void closeSocket(std::intptr_t socket);
// Ends both directions of a connection; the server library then sees it closed and closes it.
void shutdownSocket(std::intptr_t socket);
// Whether the peer of a connection that is sent nothing has closed it or the connection broke,
// told without waiting (an open connection with nothing to read is not closed).
bool peerClosed(std::intptr_t socket);

} // namespace korax::platform
