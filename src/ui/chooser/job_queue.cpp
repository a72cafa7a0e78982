#include "ui/chooser/job_queue.h"

namespace zorvane::ui {

JobQueue::JobQueue() : worker_([this](std::stop_token stop) { run(stop); }) {}

JobQueue::~JobQueue() {
    worker_.request_stop();
}

void JobQueue::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void JobQueue::run(std::stop_token stop) {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); })) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job(stop);
    }
}

}  // namespace zorvane::ui
