#pragma once

// The desktop's autostart entry as the "开机自动启动" switch sees it: whether this program
// is registered, and registering or removing it. The switch changes only when the change
// was made.

#include <memory>

#include "app/app_state.h"

namespace zorvane::ui {

class AutorunSwitch {
public:
    virtual ~AutorunSwitch() = default;
    virtual bool registered() = 0;
    // True when the registration now is as asked.
    virtual bool set(bool on) = 0;
};

// The user's real autostart entry for the program in `app`'s program folder.
std::unique_ptr<AutorunSwitch> SystemAutorun(const AppState& app);

}  // namespace zorvane::ui
