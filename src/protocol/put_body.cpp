#include "protocol/put_body.h"

#include <unistd.h>

#include <cerrno>

namespace zorvane {

const char* BodyHeldBack(PutObserver* observer, const std::stop_token& stop) {
    if (stop.stop_requested()) return "transfer stopped";
    if (observer && !observer->proceed()) return "transfer abandoned";
    return nullptr;
}

ssize_t ReadAt(int fd, char* buffer, std::size_t size, long long offset) {
    ssize_t n;
    do {
        n = pread(fd, buffer, size, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace zorvane
