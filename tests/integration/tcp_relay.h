#pragma once

// A TCP relay on 127.0.0.1 in front of a box, so that a test can take the box off the
// network and bring it back on the same port: while it is down nothing listens (new
// connections are refused, as by a box that is switched off); connections already open
// carry on.

#include <atomic>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace zorvane::testing {

class TcpRelay {
public:
    TcpRelay(std::string targetAddress, int targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; }
    void down();
    void up();

private:
    void serve(std::stop_token stop, int listener);
    void carry(std::stop_token stop, int client);

    const std::string targetAddress_;
    const int targetPort_;
    int port_ = 0;
    std::jthread listening_;
    std::mutex connectionsMutex_;
    std::vector<std::jthread> connections_;
};

}  // namespace zorvane::testing
