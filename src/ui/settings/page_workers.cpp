#include "ui/settings/page_workers.h"

namespace zorvane::ui {

PageWorkers::~PageWorkers() {
    for (Worker& worker : workers_) worker.thread.request_stop();
    workers_.clear();  // joins
}

void PageWorkers::run(std::function<void(std::stop_token)> work) {
    workers_.remove_if([](const Worker& worker) { return worker.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::jthread([work = std::move(work), done](std::stop_token stop) {
                            work(std::move(stop));
                            *done = true;
                        }),
                        done});
}

}  // namespace zorvane::ui
