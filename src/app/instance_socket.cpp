#include "app/instance_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/single_instance.h"

namespace zorvane {
namespace {

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

}  // namespace

std::string InstanceSocketPath(const std::string& folder) {
    sockaddr_un address{};
    const std::string path = folder + "/" + kInstanceName;
    return SocketAddress(path, address) ? path : std::string();
}

UniqueFd ConnectInstance(const std::string& folder, std::chrono::seconds timeout, pid_t& pid) {
    pid = 0;
    sockaddr_un address{};
    if (folder.empty() || !SocketAddress(InstanceSocketPath(folder), address)) return {};
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket ||
        connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !PeerIsThisUser(socket.get(), pid))
        return {};
    SetSocketTimeouts(socket.get(), timeout);
    return socket;
}

bool PeerIsThisUser(int fd, pid_t& pid) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid())
        return false;
    pid = peer.pid;
    return true;
}

void SetSocketTimeouts(int fd, std::chrono::seconds timeout) {
    const timeval limit{static_cast<time_t>(timeout.count()), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool ReadAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace zorvane
