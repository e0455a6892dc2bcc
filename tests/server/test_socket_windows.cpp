/*
 * Does for the server tests on Windows what they need of a TCP client, using Winsock. The
 * constructor and connectFrom both go through started() before they make a socket, because Winsock
 * refuses calls until it is initialised. Handles travel as std::intptr_t and sock() turns them
 * back into SOCKET for each call.
 */
#include "server/test_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace korax::server::test {
namespace {

bool started() {
    // A static local is initialised once, even with several threads, so WSAStartup runs on the
    // first call and later calls get its remembered result.
    static const bool ok = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}

SOCKET sock(std::intptr_t fd) {
    return SOCKET(fd);
}

} // namespace

TestSocket::TestSocket(quint16 port) {
    if (!started())
        return;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return;
    fd_ = std::intptr_t(s);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

TestSocket::~TestSocket() {
    closeSocket(fd_);
}

// Winsock has no counterpart of MSG_MORE, so the hint is dropped.
qint64 TestSocket::send(const QByteArray& bytes, bool /*more*/) {
    return ::send(sock(fd_), bytes.constData(), int(bytes.size()), 0);
}

void TestSocket::shutdownWrite() {
    ::shutdown(sock(fd_), SD_SEND);
}

RawSocket connectFrom(quint16 port, quint32 source, int receiveBuffer) {
    if (!started())
        return kNoSocket;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return kNoSocket;
    if (receiveBuffer > 0)
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                     sizeof receiveBuffer);
    // Windows too accepts any address of 127.0.0.0/8 as a connection's own.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // The caller gets no handle on failure, so the socket has to be closed here.
        closesocket(s);
        return kNoSocket;
    }
    return std::intptr_t(s);
}

bool sendAll(RawSocket socket, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // One call may take fewer bytes than offered, so the loop goes on from what was sent. If
        // 1000 of 1500 bytes went out, the next call offers the last 500.
        const int n = ::send(sock(socket), bytes.constData() + sent, int(bytes.size() - sent), 0);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool readable(RawSocket socket, int ms) {
    // A closed or failed connection also makes the result positive, so the recv that follows shows
    // which it was.
    WSAPOLLFD p{sock(socket), POLLRDNORM, 0};
    return WSAPoll(&p, 1, ms) > 0;
}

qint64 receive(RawSocket socket, char* buf, std::size_t size) {
    // 0 means that the peer has ended its sending side, a negative value an error.
    return ::recv(sock(socket), buf, int(size), 0);
}

void closeSocket(RawSocket socket) {
    if (socket != kNoSocket)
        closesocket(sock(socket));
}

// Windows sets no per-process limit of sockets.
bool allowOpenFiles(int) {
    return true;
}

} // namespace korax::server::test
