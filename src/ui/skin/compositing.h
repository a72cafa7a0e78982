#pragma once

namespace zorvane::ui {

// Whether see-through window edges show the desktop behind them (a compositing window
// manager runs) rather than black.
bool DesktopComposites();

}  // namespace zorvane::ui
