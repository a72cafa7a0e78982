#pragma once

// What both ways of sending a PUT's body (neon's blocks and the large writes) do with
// each block: ask whether the body may go on, and read the file.

#include <sys/types.h>

#include <cstddef>
#include <stop_token>

#include "protocol/webdav.h"

namespace zorvane {

// A file that shrank while it was sent: the box must not keep a short copy.
inline constexpr char kBodyReadFailed[] = "read failed on input file";

// Null when the next block may go; else why the body ends here (a stop, or the observer
// abandoned it). The observer may hold the call while the user has the transfer paused.
const char* BodyHeldBack(PutObserver* observer, const std::stop_token& stop);

// Up to `size` bytes of `fd` from `offset`, as pread reads them, read again when a signal
// cut the read short.
ssize_t ReadAt(int fd, char* buffer, std::size_t size, long long offset);

}  // namespace zorvane
