#pragma once

// "备份与导入": starting with the desktop, what the main window's close button does, and
// the sections that have nothing to choose yet.

#include "app/app_state.h"
#include "foundation/settings_file.h"
#include "ui/settings/config_page.h"

namespace zorvane::ui {

class AutorunSwitch;
class OnOffSwitch;
class TickCross;

class BackupProgramPage : public ConfigPage {
    Q_OBJECT
public:
    BackupProgramPage(AppState& app, const Settings& settings, AutorunSwitch& autorun,
                      QWidget* parent = nullptr);

    // The close choice as the application state holds it (after the close question too).
    void showCloseChoice();

private:
    void switchAutorun(bool on);

    AppState& app_;
    const Settings& settings_;
    AutorunSwitch& autorun_;
    OnOffSwitch* autorunSwitch_;
    TickCross* minimise_;
    TickCross* exits_;
    TickCross* ask_;
};

}  // namespace zorvane::ui
