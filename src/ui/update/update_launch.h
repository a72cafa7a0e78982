#pragma once

// The client update dialog, opened and checking: modeless from the main window's
// "检测更新", alone at start when a newer version is offered. It deletes itself once closed.

#include <QDialog>

#include "app/app_state.h"
#include "foundation/settings_file.h"

namespace zorvane::ui {

// The dialog, shown and started.
QDialog* OpenUpdateDialog(const AppState& app, const Settings& settings, QWidget* parent);

}  // namespace zorvane::ui
