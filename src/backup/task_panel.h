#pragma once

// One of the backup page's task panels on its cloud half and in its download row: a task
// line, a progress bar and the line under the bar. Workers call it from their threads.

#include <string_view>

namespace zorvane {

class TaskPanelObserver {
public:
    virtual ~TaskPanelObserver() = default;
    virtual void taskLine(std::string_view text) = 0;
    // Bar and line shown, the bar repainted at `percent` (0 to 100).
    virtual void progress(int percent, std::string_view line) = 0;
    virtual void progressHidden() = 0;
};

}  // namespace zorvane
