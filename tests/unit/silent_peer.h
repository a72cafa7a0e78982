#pragma once

// A peer that takes every connection and every byte sent to it and never answers: the box
// or cloud that went silent. It hangs up on everyone when told to or when it goes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/unique_fd.h"

namespace zorvane::testing {

class SilentPeer {
public:
    // Port 0: any free port on 127.0.0.1. A fixed port (a box's, which the client can't be
    // told otherwise) on an address of 127.0.0.0/8 that no other test process holds.
    explicit SilentPeer(int port = 0) {
        for (unsigned attempt = 0; attempt < 64 && !listening_; ++attempt) {
            const unsigned spread = port == 0 ? 0 : (getpid() + attempt) % 60000 + 2;
            host_ = port == 0 ? "127.0.0.1"
                              : "127.0." + std::to_string(spread / 250) + "." +
                                    std::to_string(spread % 250 + 1);
            listening_ = listenOn(port);
        }
        if (listening_) thread_ = std::thread([this] { serve(); });
    }
    ~SilentPeer() { hangUp(); }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    bool listening() const { return listening_; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://" + host_ + ":" + std::to_string(port_) + path;
    }

    // Until some client sent something, which it now waits to have answered.
    bool waitForRequest(std::chrono::seconds patience) {
        std::unique_lock lock(mutex_);
        return heard_.wait_for(lock, patience, [this] { return bytes_ > 0; });
    }

    // Until some client hung up on it, as a client does when it gives up on its request.
    bool waitForHangUp(std::chrono::seconds patience) {
        std::unique_lock lock(mutex_);
        return heard_.wait_for(lock, patience, [this] { return hangUps_ > 0; });
    }

    // Closes every connection and stops listening.
    void hangUp() {
        if (!thread_.joinable()) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake_.get(), &one, sizeof one);
        thread_.join();
    }

private:
    bool listenOn(int port) {
        listener_ = UniqueFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const int yes = 1;
        setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, host_.c_str(), &address.sin_addr);
        socklen_t size = sizeof address;
        if (!listener_ || bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener_.get(), 16) != 0 ||
            getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return false;
        port_ = ntohs(address.sin_port);
        return true;
    }

    void serve() {
        std::vector<UniqueFd> connections;
        for (;;) {
            std::vector<pollfd> ready{{wake_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
            for (const UniqueFd& connection : connections)
                ready.push_back({connection.get(), POLLIN, 0});
            if (poll(ready.data(), ready.size(), -1) < 0) continue;
            if (ready[0].revents != 0) return;
            if (ready[1].revents != 0) {
                UniqueFd connection(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
                if (connection) connections.push_back(std::move(connection));
            }
            for (std::size_t i = 2; i < ready.size(); ++i) {
                if (ready[i].revents == 0) continue;
                char buffer[65536];
                const ssize_t n = read(ready[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    {
                        std::lock_guard lock(mutex_);
                        ++hangUps_;
                        heard_.notify_all();
                    }
                    std::erase_if(connections,
                                  [&](const UniqueFd& c) { return c.get() == ready[i].fd; });
                    continue;
                }
                std::lock_guard lock(mutex_);
                bytes_ += static_cast<std::uint64_t>(n);
                heard_.notify_all();
            }
        }
    }

    std::string host_;
    int port_ = 0;
    bool listening_ = false;
    UniqueFd listener_;
    UniqueFd wake_{eventfd(0, EFD_CLOEXEC)};
    std::mutex mutex_;
    std::condition_variable heard_;
    std::uint64_t bytes_ = 0;
    int hangUps_ = 0;
    std::thread thread_;
};

}  // namespace zorvane::testing
