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
    // Bytes sent, -1 when the peer is gone (never a signal).
    qint64 send(const QByteArray& bytes);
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

// Raises the process's limit of open files to `wanted` where there is one; false when the
// system allows fewer.
bool allowOpenFiles(int wanted);

} // namespace korax::server::test
