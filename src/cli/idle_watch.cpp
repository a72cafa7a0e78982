#include "cli/idle_watch.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace zorvane::cli {

IdleWatch::IdleWatch(BackupEngine& engine)
    : engine_(engine),
      idle_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      thread_([this](std::stop_token stop) { watch(stop); }) {}

void IdleWatch::rearm() {
    thread_ = {};
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = read(idle_.get(), &count, sizeof count);
    thread_ = std::jthread([this](std::stop_token stop) { watch(stop); });
}

void IdleWatch::watch(std::stop_token stop) {
    if (!engine_.waitUntilIdle(stop)) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t signalled = write(idle_.get(), &one, sizeof one);
}

}  // namespace zorvane::cli
