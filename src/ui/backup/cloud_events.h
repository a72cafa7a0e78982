#pragma once

// The page's ear on the cloud status thread: the account, the cloud's last backup time
// and capacity, queued to the page's thread.

#include "backup/cloud_status.h"
#include "ui/backup/page_link.h"

namespace zorvane::ui {

class CloudEvents final : public CloudStatusObserver {
public:
    explicit CloudEvents(PageLink& link) : link_(link) {}

    void account(std::string_view userName) override;
    void lastBackupTime(std::string_view text) override;
    void capacity(const CapacityDisplay& display) override;

private:
    PageLink& link_;
};

}  // namespace zorvane::ui
