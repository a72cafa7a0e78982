#include "backup/restore_order.h"

#include <utility>

#include "foundation/digest.h"
#include "foundation/text.h"
#include "protocol/login_requests.h"

namespace zorvane {
namespace {

// Account names and passwords are at most this long in the legacy code page, as at login.
constexpr std::size_t kFieldLimit = 511;

}  // namespace

std::string RestoreOrderUrl(const Settings& settings) {
    return "http://" + settings.cloudHost + ":" + std::to_string(settings.cloudPort) +
           "/zavurevira/box/addflow.json";
}

RestoreOrderOutcome RestoreOrderResult::outcome() const {
    if (failureCode != 0) return RestoreOrderOutcome::Failed;
    return refused ? RestoreOrderOutcome::Refused : RestoreOrderOutcome::Accepted;
}

RestoreOrderResult SubmitRestoreWorkOrder(const std::string& url, const std::string& userName,
                                          const std::string& typedPassword, std::stop_token stop) {
    RestoreOrderResult result;
    int status = 0;
    std::string error;
    result.failureCode = SubmitRestoreOrder(
        url, WideToLegacyString(userName, kFieldLimit),
        Md5TextHex(WideToLegacyString(typedPassword, kFieldLimit)), status, error, std::move(stop));
    if (result.failureCode == 0 && status != 0) {
        result.refused = true;
        result.message = std::move(error);
    }
    return result;
}

std::optional<std::string> RestoreOrderText(const RestoreOrderResult& result) {
    switch (result.outcome()) {
        case RestoreOrderOutcome::Failed:
            return kRestoreOrderFailedText;
        case RestoreOrderOutcome::Refused:
            return LegacyToWide(result.message);
        case RestoreOrderOutcome::Accepted:
            break;
    }
    return std::nullopt;
}

RestoreOrderController::RestoreOrderController(const AppState& app, const Settings& settings,
                                               RestoreOrderObserver& observer)
    : url_(RestoreOrderUrl(settings)), userName_(app.userName), observer_(observer) {}

RestoreOrderController::~RestoreOrderController() {
    cancel();
    wait();
}

bool RestoreOrderController::confirm(const std::string& password) {
    RestoreDialogStep idle = RestoreDialogStep::Idle;
    if (password.empty() || !step_.compare_exchange_strong(idle, RestoreDialogStep::Submitting))
        return false;
    worker_ = std::jthread([this, password](std::stop_token stop) { run(stop, password); });
    return true;
}

void RestoreOrderController::cancel() {
    std::lock_guard lock(closing_);
    step_ = RestoreDialogStep::Closed;
    worker_.request_stop();
}

void RestoreOrderController::wait() {
    if (worker_.joinable()) worker_.join();
}

void RestoreOrderController::run(std::stop_token stop, std::string password) {
    observer_.confirmEnabled(false);
    if (stop.stop_requested()) return;
    const RestoreOrderResult result = SubmitRestoreWorkOrder(url_, userName_, password, stop);
    std::lock_guard lock(closing_);
    if (stop.stop_requested()) return;
    step_ = RestoreDialogStep::Closed;
    observer_.finished(result);
}

}  // namespace zorvane
