#pragma once

// The threads a settings page runs its slow work on. Each gets a stop token; the ones
// still running when the page goes are stopped and joined, so none outlives what it reads.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>

namespace zorvane::ui {

class PageWorkers {
public:
    PageWorkers() = default;
    ~PageWorkers();
    PageWorkers(const PageWorkers&) = delete;
    PageWorkers& operator=(const PageWorkers&) = delete;

    // `work` owns what it reads: copies, never the page's members.
    void run(std::function<void(std::stop_token)> work);

private:
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> workers_;
};

}  // namespace zorvane::ui
