/*
 * Gives the server tests a plain TCP client over BSD sockets, aimed at 127.0.0.1. TestSocket holds
 * one descriptor from construction to destruction and notes whether the connect succeeded. The
 * free functions work on a bare RawSocket, which the caller gets from connectFrom and has to hand
 * to closeSocket itself.
 */
#include "server/test_socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korax::server::test {

TestSocket::TestSocket(quint16 port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The test of fd_ comes first, so that connect is not tried without a socket.
    connected_ = fd_ >= 0 && ::connect(int(fd_), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

TestSocket::~TestSocket() {
    closeSocket(fd_);
}

qint64 TestSocket::send(const QByteArray& bytes, bool more) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the test program. MSG_MORE lets the kernel hold back a partial segment to join it
    // with the next send.
    return ::send(int(fd_), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | (more ? MSG_MORE : 0));
}

void TestSocket::shutdownWrite() {
    ::shutdown(int(fd_), SHUT_WR);
}

RawSocket connectFrom(quint16 port, quint32 source, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return kNoSocket;
    // Set before connect, since the handshake already settles the window scaling from the buffer's
    // size.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // The port stays 0, so the kernel picks a free one and only the source address is fixed.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return kNoSocket;
    }
    return fd;
}

bool sendAll(RawSocket socket, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(int(socket), bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool readable(RawSocket socket, int ms) {
    pollfd p{int(socket), POLLIN, 0};
    // Also true when the peer has closed or the connection failed, as poll reports those unasked.
    return ::poll(&p, 1, ms) > 0;
}

qint64 receive(RawSocket socket, char* buf, std::size_t size) {
    return ::recv(int(socket), buf, size, 0);
}

void closeSocket(RawSocket socket) {
    if (socket != kNoSocket)
        ::close(int(socket));
}

bool allowOpenFiles(int wanted) {
    rlimit l{};
    getrlimit(RLIMIT_NOFILE, &l);
    // Raises the soft limit to at least 4096 without passing the hard one. With soft 1024, hard
    // 8192 and 10000 wanted it becomes 8192, and the answer is false.
    l.rlim_cur = std::min<rlim_t>(l.rlim_max, std::max<rlim_t>({l.rlim_cur, 4096, rlim_t(wanted)}));
    setrlimit(RLIMIT_NOFILE, &l);
    return l.rlim_cur >= rlim_t(wanted);
}

} // namespace korax::server::test
