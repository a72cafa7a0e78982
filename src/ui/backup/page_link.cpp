#include "ui/backup/page_link.h"

#include "ui/backup/backup_page.h"
#include "ui/ui_thread.h"

namespace zorvane::ui {

// A call queued before the page went is dropped with the page's other events.
void PageLink::deliver(std::function<void(BackupPage&)> call) {
    std::lock_guard lock(mutex_);
    if (!page_) return;
    BackupPage* page = page_;
    OnUiThread(page, [page, call = std::move(call)] { call(*page); });
}

void PageLink::detach() {
    std::lock_guard lock(mutex_);
    page_ = nullptr;
}

}  // namespace zorvane::ui
