#include "cli/idle_watch.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace zorvane::cli {
namespace {

// The engine's wait takes no stop token: it is taken in slices, so that a stop waits for
// one slice at most.
constexpr auto kSlice = std::chrono::milliseconds(200);

}  // namespace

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
    while (!stop.stop_requested()) {
        if (!engine_.waitUntilIdle(kSlice)) continue;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t signalled = write(idle_.get(), &one, sizeof one);
        return;
    }
}

}  // namespace zorvane::cli
