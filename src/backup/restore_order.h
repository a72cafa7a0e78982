#pragma once

// The restore dialog's work order, apart from the drawing: the password typed again, its
// digest sent to the cloud with the account, one submission at a time.
//
//   idle ─ confirm(password), not empty ─> submitting ─ answer or failure ─> closed
//     └──────────── cancel ────────────────────┴──> closed, nothing reported

#include <atomic>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "foundation/settings_file.h"

namespace zorvane {

inline constexpr char kRestoreOrderFailedText[] = "网络出现故障，提交工单失败，请稍后重试！";

// "http://<cloud host>:<cloud port>/zavurevira/box/addflow.json".
std::string RestoreOrderUrl(const Settings& settings);

enum class RestoreOrderOutcome { Accepted, Refused, Failed };

struct RestoreOrderResult {
    int failureCode = 0;   // 0: the cloud's answer was read; else -1 or libcurl's code
    bool refused = false;  // the answer's "success" was not "true"
    std::string message;   // the cloud's "error" text when refused, legacy code page

    RestoreOrderOutcome outcome() const;
};

// The request itself: the account and the digest of the typed password, both from their
// legacy-code-page text. A stop request ends it at once as a failure.
RestoreOrderResult SubmitRestoreWorkOrder(const std::string& url, const std::string& userName,
                                          const std::string& typedPassword,
                                          std::stop_token stop = {});

// What the backup page shows in its restore line after a confirmed dialog: the failure
// text, the cloud's refusal converted to UTF-8, or nothing for an accepted order.
std::optional<std::string> RestoreOrderText(const RestoreOrderResult& result);

class RestoreOrderObserver {
public:
    virtual ~RestoreOrderObserver() = default;
    virtual void confirmEnabled(bool enabled) = 0;
    // The dialog closes as confirmed with this result. Called on the worker thread.
    virtual void finished(const RestoreOrderResult& result) = 0;
};

enum class RestoreDialogStep { Idle, Submitting, Closed };

class RestoreOrderController {
public:
    RestoreOrderController(const AppState& app, const Settings& settings,
                           RestoreOrderObserver& observer);
    ~RestoreOrderController();
    RestoreOrderController(const RestoreOrderController&) = delete;
    RestoreOrderController& operator=(const RestoreOrderController&) = delete;

    // "确定" or Enter. False (and nothing sent) for an empty password, while a
    // submission runs and once the dialog closed.
    bool confirm(const std::string& password);
    // "X": closes the dialog; a running submission's result is never reported.
    void cancel();
    void wait();
    RestoreDialogStep step() const { return step_.load(); }

private:
    void run(std::stop_token stop, std::string password);

    const std::string url_;
    const std::string userName_;
    RestoreOrderObserver& observer_;
    std::atomic<RestoreDialogStep> step_{RestoreDialogStep::Idle};
    std::mutex closing_;
    std::jthread worker_;
};

}  // namespace zorvane
