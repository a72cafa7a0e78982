#pragma once

// "本地缓存": the cache size (not yet adjustable), and clearing the cached pictures and the
// account's backup records, each on a worker while its button waits disabled. A running
// backup engine clears the records itself, between two of its records.

#include <functional>

#include "app/app_state.h"
#include "ui/settings/config_page.h"
#include "ui/settings/page_workers.h"

namespace zorvane::ui {

class HoverButton;

class LocalCachePage : public ConfigPage {
    Q_OBJECT
public:
    // `clearThroughEngine` hands the clearing to the running engine: false when none runs.
    LocalCachePage(const AppState& app, std::function<bool()> clearThroughEngine = {},
                   QWidget* parent = nullptr);

private:
    void clearCache();
    void clearRecords();

    const AppState& app_;
    const std::function<bool()> clearThroughEngine_;
    HoverButton* clearCache_;
    HoverButton* clearRecords_;
    PageWorkers workers_;  // last: stopped before the buttons go
};

}  // namespace zorvane::ui
