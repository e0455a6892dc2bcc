#pragma once

#include <QByteArray>
#include <cstdint>

namespace korax::server::test {

// A client's TCP connection to 127.0.0.1, on the system's own sockets.
class TestSocket {
public:
    explicit TestSocket(quint16 port);
    ~TestSocket();
    TestSocket(const TestSocket&) = delete;
    TestSocket& operator=(const TestSocket&) = delete;

    bool connected() const noexcept { return connected_; }
    // Bytes sent, -1 when the peer is gone (never a signal). With `more`, the system may hold
    // them back until the next send or the end of input, so that they travel with it where the
    // system can (Linux); elsewhere they go at once.
    qint64 send(const QByteArray& bytes, bool more = false);
    // Says that nothing more will be sent.
    void shutdownWrite();
    // Whether a receive would not wait, after waiting up to `ms` for it.
    bool readable(int ms);
    // Bytes received into `buf`; 0 at the end, -1 on failure.
    qint64 receive(char* buf, std::size_t size);

private:
    std::intptr_t fd_ = -1;
    bool connected_ = false;
};

// A raw connection of a test that plays several clients: the system's socket handle, or
// kNoSocket.
using RawSocket = std::intptr_t;
constexpr RawSocket kNoSocket = -1;

// A connection to 127.0.0.1 from a loopback address of the client's choice (127.0.0.x, in host
// order), so that tests play several clients, with a receive buffer of that size (0: the
// system's); kNoSocket when it fails.
RawSocket connectFrom(quint16 port, quint32 source = 0x7F000001, int receiveBuffer = 0);
// Sends all the bytes; false when the connection is gone (never a signal).
bool sendAll(RawSocket socket, const QByteArray& bytes);
// Whether a receive would not wait, after waiting up to `ms` for it.
bool readable(RawSocket socket, int ms);
// Bytes received into `buf`; 0 at the end, -1 on failure.
qint64 receive(RawSocket socket, char* buf, std::size_t size);
void closeSocket(RawSocket socket);

inline bool TestSocket::readable(int ms) {
    return test::readable(fd_, ms);
}

inline qint64 TestSocket::receive(char* buf, std::size_t size) {
    return test::receive(fd_, buf, size);
}

// Raises the process's limit of open files to `wanted` where there is one; false when the
// system allows fewer.
bool allowOpenFiles(int wanted);

} // namespace korax::server::test
