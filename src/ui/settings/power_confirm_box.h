#pragma once

// The box's reboot or power-off, asked first: its title, what will happen, the mode's own
// button and "取消". Confirming accepts the box, "取消" rejects it.

#include "app/settings_actions.h"
#include "ui/skin/skinned_window.h"

namespace zorvane::ui {

class PowerConfirmBox : public SkinnedWindow {
    Q_OBJECT
public:
    PowerConfirmBox(BoxPower power, QWidget* parent = nullptr);
};

}  // namespace zorvane::ui
