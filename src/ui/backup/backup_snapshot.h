#pragma once

// What the page reads of its engine when it repaints after an event: the engine's state as
// it stands then, so that a burst of events is shown once with the latest values.

#include <string>

namespace zorvane::ui {

struct BackupSnapshot {
    long long remaining = 0;
    bool scanning = false;       // the scan worker runs
    bool uploadRunning = false;  // the upload worker runs
    bool uploadActive = false;
    bool backupRunning = false;  // a pass goes through its rows
    bool paused = false;
    int percent = 0;
    std::string currentFile;
};

}  // namespace zorvane::ui
