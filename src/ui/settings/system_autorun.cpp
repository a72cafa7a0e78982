#include <functional>

#include "ui/settings/autorun_switch.h"

namespace zorvane::ui {
namespace {

class FunctionAutorun : public AutorunSwitch {
public:
    FunctionAutorun(std::function<bool()> registered, std::function<bool(bool)> set)
        : registered_(std::move(registered)), set_(std::move(set)) {}
    bool registered() override { return registered_(); }
    bool set(bool on) override { return set_(on); }

private:
    std::function<bool()> registered_;
    std::function<bool(bool)> set_;
};

}  // namespace

// Without the shell integration no entry is found and none can be written: the switch
// shows "未开启" and stays so.
std::unique_ptr<AutorunSwitch> SystemAutorun(const AppState&) {
    return std::make_unique<FunctionAutorun>([] { return false; }, [](bool) { return false; });
}

}  // namespace zorvane::ui
