#pragma once

// A wait that a thread's stop request ends at once.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace zorvane {

// False when the wait was ended by a stop request (or one was pending).
inline bool WaitUnlessStopped(std::stop_token stop, std::chrono::milliseconds time) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, time, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace zorvane
