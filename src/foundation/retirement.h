#pragma once

// Where long-lived objects end whose end may wait on the network: an engine that stops
// its workers waits for a request the box has not answered yet. They are handed over and
// destroyed here, one after the other, on a thread of their own, so that the thread that
// let them go (the user-interface thread) never waits for them. Its own destructor waits
// for every object handed over.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace zorvane {

class Retirement {
public:
    Retirement();
    ~Retirement();
    Retirement(const Retirement&) = delete;
    Retirement& operator=(const Retirement&) = delete;

    // Returns at once; `object` ends on the retirement's thread.
    void retire(std::shared_ptr<void> object);
    // Until every object handed over has ended; false when `stop` came first.
    bool waitUntilEmpty(std::stop_token stop);
    // The same, given `patience`; false when it ran out first.
    bool waitUntilEmpty(std::chrono::milliseconds patience);

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::shared_ptr<void>> waiting_;
    bool ending_ = false;  // an object is being destroyed
    std::jthread thread_;  // last: it starts once the queue exists
};

}  // namespace zorvane
