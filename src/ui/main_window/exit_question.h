#pragma once

// The close button's question: hide to the tray or end the program, and whether to ask
// again. "确定" stores the answer at once; "取消" leaves everything as it was.

#include "app/app_state.h"
#include "foundation/settings_file.h"
#include "ui/skin/skinned_window.h"

class QCheckBox;
class QRadioButton;

namespace zorvane::ui {

class ExitQuestion : public SkinnedWindow {
    Q_OBJECT
public:
    ExitQuestion(AppState& app, const Settings& settings, QWidget* parent = nullptr);

private:
    void confirm();

    AppState& app_;
    const Settings& settings_;
    QRadioButton* toTray_;
    QRadioButton* exits_;
    QCheckBox* dontAsk_;
};

}  // namespace zorvane::ui
