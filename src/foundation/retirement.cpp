#include "foundation/retirement.h"

#include <utility>

namespace zorvane {

Retirement::Retirement() : thread_([this](std::stop_token stop) { run(stop); }) {}

Retirement::~Retirement() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void Retirement::retire(std::shared_ptr<void> object) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(object));
    }
    changed_.notify_all();
}

bool Retirement::waitUntilEmpty(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    return changed_.wait(lock, stop, [this] { return waiting_.empty() && !ending_; });
}

bool Retirement::waitUntilEmpty(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [this] { return waiting_.empty() && !ending_; });
}

// Asked to stop, the thread still ends what was handed over before it returns.
void Retirement::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, stop, [this] { return !waiting_.empty(); });
        if (waiting_.empty()) return;
        std::shared_ptr<void> object = std::move(waiting_.front());
        waiting_.pop_front();
        ending_ = true;
        lock.unlock();
        object.reset();
        lock.lock();
        ending_ = false;
        changed_.notify_all();
    }
}

}  // namespace zorvane
