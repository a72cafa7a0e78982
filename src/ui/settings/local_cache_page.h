#pragma once

// "本地缓存": the cache size (not yet adjustable), and clearing the cached pictures and the
// account's backup records, each on a worker while its button waits disabled.

#include "app/app_state.h"
#include "ui/settings/config_page.h"
#include "ui/settings/page_workers.h"

namespace zorvane::ui {

class HoverButton;

class LocalCachePage : public ConfigPage {
    Q_OBJECT
public:
    LocalCachePage(const AppState& app, QWidget* parent = nullptr);

private:
    void clearCache();
    void clearRecords();

    const AppState& app_;
    HoverButton* clearCache_;
    HoverButton* clearRecords_;
    PageWorkers workers_;  // last: stopped before the buttons go
};

}  // namespace zorvane::ui
