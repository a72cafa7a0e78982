#pragma once

// The page's ear on one of its task panels' threads (cloud backup, downloads, restore):
// the task line, the bar and the line under it, queued to the page's thread.

#include "backup/restore_status.h"
#include "ui/backup/page_link.h"

namespace zorvane::ui {

enum class PanelKind { CloudBackup, Downloads, Restore };

class PanelEvents final : public RestoreStatusObserver {
public:
    PanelEvents(PageLink& link, PanelKind kind) : link_(link), kind_(kind) {}

    void taskLine(std::string_view text) override;
    void progress(int percent, std::string_view line) override;
    void progressHidden() override;
    void restoreEnabled(bool enabled) override;

private:
    PageLink& link_;
    const PanelKind kind_;
};

}  // namespace zorvane::ui
