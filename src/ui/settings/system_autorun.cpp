#include <functional>

#include "shell/autostart.h"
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

std::unique_ptr<AutorunSwitch> SystemAutorun(const AppState& app) {
    const std::string program = DesktopProgram(app.programFolder);
    return std::make_unique<FunctionAutorun>(
        [program] { return IsAutorunRegistered(program) == 1; },
        [program](bool on) { return (on ? RegisterAutorun(program) : UnregisterAutorun()) == 0; });
}

}  // namespace zorvane::ui
