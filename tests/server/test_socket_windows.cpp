#include "server/test_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace korax::server::test {
namespace {

bool started() {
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
    if (fd_ != -1)
        closesocket(sock(fd_));
}

qint64 TestSocket::send(const QByteArray& bytes) {
    return ::send(sock(fd_), bytes.constData(), int(bytes.size()), 0);
}

void TestSocket::shutdownWrite() {
    ::shutdown(sock(fd_), SD_SEND);
}

bool TestSocket::readable(int ms) {
    WSAPOLLFD p{sock(fd_), POLLRDNORM, 0};
    return WSAPoll(&p, 1, ms) > 0;
}

qint64 TestSocket::receive(char* buf, std::size_t size) {
    return ::recv(sock(fd_), buf, int(size), 0);
}

// Windows sets no per-process limit of sockets.
bool allowOpenFiles(int) {
    return true;
}

} // namespace korax::server::test
