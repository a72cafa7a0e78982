#pragma once

// A TCP port on 127.0.0.1 that listens and never accepts: a client that connects to it
// leaves a connection waiting in its backlog, which is how a test sees that the client
// reached a place it must not.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace zorvane::testing {

class QuietListener {
public:
    QuietListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(fd_, 16) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~QuietListener() {
        if (fd_ >= 0) close(fd_);
    }
    QuietListener(const QuietListener&) = delete;
    QuietListener& operator=(const QuietListener&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:<port>"
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

    // Whether a connection waits to be accepted now.
    bool reached() const {
        pollfd ready{fd_, POLLIN, 0};
        return poll(&ready, 1, 0) > 0;
    }

private:
    int fd_;
    int port_ = 0;
};

}  // namespace zorvane::testing
