#pragma once

// "检测更新": the client update dialog, modeless, for the main window to keep.

#include <QDialog>

#include "app/app_state.h"
#include "foundation/settings_file.h"

namespace zorvane::ui {

// The dialog, shown and started; null while this program has none.
QDialog* OpenUpdateDialog(const AppState& app, const Settings& settings, QWidget* parent);

}  // namespace zorvane::ui
