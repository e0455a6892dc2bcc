#include "server/test_socket.h"

#include <algorithm>
#include <arpa/inet.h>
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
    connected_ = fd_ >= 0 && ::connect(int(fd_), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

TestSocket::~TestSocket() {
    if (fd_ >= 0)
        ::close(int(fd_));
}

qint64 TestSocket::send(const QByteArray& bytes) {
    return ::send(int(fd_), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

void TestSocket::shutdownWrite() {
    ::shutdown(int(fd_), SHUT_WR);
}

bool TestSocket::readable(int ms) {
    pollfd p{int(fd_), POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

qint64 TestSocket::receive(char* buf, std::size_t size) {
    return ::recv(int(fd_), buf, size, 0);
}

bool allowOpenFiles(int wanted) {
    rlimit l{};
    getrlimit(RLIMIT_NOFILE, &l);
    l.rlim_cur = std::min<rlim_t>(l.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &l);
    return l.rlim_cur >= rlim_t(wanted);
}

} // namespace korax::server::test
