#pragma once

// One worker for a window's slow reads (folder listings, the box's lists), taken in the
// order asked. Each job hands its result to the window through OnUiThread; the worker
// never touches the window. Destroying the queue stops the running job at its next check
// of the stop token and drops the rest.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace zorvane::ui {

class JobQueue {
public:
    using Job = std::function<void(std::stop_token)>;

    JobQueue();
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void post(Job job);

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    std::jthread worker_;  // last: it starts once the queue exists
};

}  // namespace zorvane::ui
