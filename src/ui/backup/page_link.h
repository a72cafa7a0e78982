#pragma once

// How the page's adapters reach the page from the core's threads: each call is queued to
// the page's thread, and none once the page has let go of them.

#include <functional>
#include <mutex>

namespace zorvane::ui {

class BackupPage;

class PageLink {
public:
    explicit PageLink(BackupPage& page) : page_(&page) {}

    // `call` runs on the page's thread, unless the page went first.
    void deliver(std::function<void(BackupPage&)> call);
    // On the page's thread, as it goes: nothing is queued to it any more.
    void detach();

private:
    std::mutex mutex_;
    BackupPage* page_;
};

}  // namespace zorvane::ui
