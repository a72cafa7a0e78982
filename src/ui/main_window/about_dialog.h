#pragma once

// "关于泽瓦管家": the banner, what the program is and its version, and "确定".

#include "foundation/settings_file.h"
#include "ui/skin/skinned_window.h"

namespace zorvane::ui {

class AboutDialog : public SkinnedWindow {
    Q_OBJECT
public:
    explicit AboutDialog(const Settings& settings, QWidget* parent = nullptr);
};

}  // namespace zorvane::ui
