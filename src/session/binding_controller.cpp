#include "session/binding_controller.h"

#include "foundation/text.h"
#include "protocol/box_commands.h"
#include "protocol/login_requests.h"
#include "session/box_directory.h"
#include "session/login_texts.h"

namespace zorvane {
namespace {

constexpr int kNoAnswer = 5;

}  // namespace

BindingPacing BindingPacingOf(const Settings& settings) {
    return {std::chrono::milliseconds(settings.bindingStepMs),
            std::chrono::milliseconds(settings.bindingSettleMs)};
}

BindingController::BindingController(const BindingInput& input, BindingObserver& observer,
                                     BindingPacing pacing)
    : input_(input), observer_(observer), pacing_(pacing) {}

BindingController::~BindingController() {
    close();
}

int BindingController::bind(const std::string& serial) {
    close();
    BoxEntry box;
    if (ChooseListedBox(input_.unboundBoxes, serial, box) != 0) {
        observer_.resultLine(kVanishedBoxText);
        return -1;
    }
    step_ = BindingStep::Binding;
    worker_ = std::jthread([this, box](std::stop_token stop) { run(stop, box); });
    return 0;
}

void BindingController::wait() {
    if (worker_.joinable()) worker_.join();
}

void BindingController::close() {
    worker_.request_stop();
    if (worker_.joinable()) worker_.join();
}

bool BindingController::pause(std::stop_token& stop, int count, std::chrono::milliseconds each) {
    for (int i = 0; i < count; ++i) {
        std::unique_lock lock(sleepMutex_);
        sleep_.wait_for(lock, stop, each, [] { return false; });
        if (stop.stop_requested()) return false;
        observer_.progress(std::min(progress_, 99));
        ++progress_;
    }
    return true;
}

void BindingController::run(std::stop_token stop, BoxEntry box) {
    observer_.bindEnabled(false);
    observer_.resultLine("");
    progress_ = 0;
    observer_.progress(0);
    if (!pause(stop, 15, pacing_.step)) return;

    const std::string userName = WideToLegacyString(input_.userName);
    int code = 0;
    const BoxLoginRequest login{LanBoxUrl(box.address, "/login/"), input_.cloudToken,
                                input_.passwordCipher, userName, true};
    const int reached = BoxLogin(login, code, stop);
    if (stop.stop_requested()) return;
    if (reached != 0) return report(kNoAnswer);
    if (!pause(stop, 15, pacing_.step)) return;

    const CommandTarget target =
        StoppedBy({LanBoxUrl(box.address, "/message/"), input_.cloudToken}, stop);
    const int answered = SetAccount(target, input_.passwordCipher, userName, code);
    if (stop.stop_requested()) return;
    if (answered != 0) return report(kNoAnswer);
    if (code != 0) return report(code);
    if (!pause(stop, 70, pacing_.settle)) return;
    report(0);
}

void BindingController::report(int code) {
    lastCode_ = code;
    observer_.progress(-1);
    observer_.resultLine(BindingResultText(code));
    if (code == 0) {
        step_ = BindingStep::Bound;
    } else {
        step_ = BindingStep::Failed;
        observer_.bindEnabled(true);
    }
}

}  // namespace zorvane
