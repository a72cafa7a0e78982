#pragma once

// More changes in a watched folder than the system queues for one inotify reader: while
// the reader is held, the queue overflows and changes made afterwards go unreported.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace zorvane::testing {

inline void FloodWithChanges(const std::string& folder) {
    long limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    // Each round is three changes (created, written, deleted) and leaves nothing behind.
    const std::string path = folder + "/flood";
    for (long round = 0; round <= limit / 3 + 1; ++round) {
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
        unlink(path.c_str());
    }
}

}  // namespace zorvane::testing
