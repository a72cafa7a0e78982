#pragma once

// The per-user local socket that the running program listens on, as both ends use it:
// every read and write is bounded by a time-out, and the peer must be this user.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "foundation/unique_fd.h"

namespace zorvane {

// The socket's path in `folder`; "" when the path does not fit a socket address.
std::string InstanceSocketPath(const std::string& folder);

// A connection to the listener in `folder` whose process belongs to this user; `pid` is
// that process. Closed when nobody listens there or someone else does.
UniqueFd ConnectInstance(const std::string& folder, std::chrono::seconds timeout, pid_t& pid);

// Whether the process at the other end of `fd` belongs to this user; `pid` is that process.
bool PeerIsThisUser(int fd, pid_t& pid);

// Each send and receive on `fd` gives up after `timeout`.
void SetSocketTimeouts(int fd, std::chrono::seconds timeout);

bool ReadAll(int fd, void* data, std::size_t size);
bool WriteAll(int fd, const void* data, std::size_t size);

}  // namespace zorvane
