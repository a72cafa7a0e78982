#pragma once

// Binding an unbound box to the account, everything but the drawing. It starts from what
// a login that ended in NeedsBinding found; every front end binds through it.
//
//   box chosen ─ not among the unbound boxes ─> "非常严重的错误！"
//     v
//   wait ─> box login (token of the cloud) ─ no answer ─> code 5
//                            │ (its result is not examined)
//                            v
//                  wait ─> SETCFG ACCOUNT ─ no answer ─> code 5; refused ─> its code
//                            │ 0
//                            v
//                  the box initialises (70 s) ─> Bound

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/settings_file.h"
#include "session/login_controller.h"

namespace zorvane {

enum class BindingStep { Idle, Binding, Bound, Failed };

struct BindingPacing {
    std::chrono::milliseconds step{200};
    std::chrono::milliseconds settle{1000};  // each of the 70 waits while the box initialises
};

// The pacing the settings file asks for ([binding] step_ms and settle_ms).
BindingPacing BindingPacingOf(const Settings& settings);

class BindingObserver {
public:
    virtual ~BindingObserver() = default;
    virtual void progress(int percent) = 0;  // -1: strip hidden
    virtual void bindEnabled(bool enabled) = 0;
    virtual void resultLine(std::string_view text) = 0;  // empty: hidden
};

class BindingController {
public:
    BindingController(const BindingInput& input, BindingObserver& observer,
                      BindingPacing pacing = {});
    ~BindingController();
    BindingController(const BindingController&) = delete;
    BindingController& operator=(const BindingController&) = delete;

    // Starts binding the box list's choice `serial`, one of the input's unbound boxes, at
    // its address on the box's fixed port. -1, with kVanishedBoxText shown and nothing
    // started, when it is none of them.
    int bind(const std::string& serial);
    void wait();
    // Ends a running binding; the result stays 0 unless it already succeeded.
    void close();

    BindingStep step() const { return step_.load(); }
    // What the login is told: 1 after success, 0 otherwise.
    int bindingResult() const { return step_ == BindingStep::Bound ? 1 : 0; }
    int lastCode() const { return lastCode_.load(); }

private:
    void run(std::stop_token stop, BoxEntry box);
    bool pause(std::stop_token& stop, int count, std::chrono::milliseconds each);
    void report(int code);

    const BindingInput input_;
    BindingObserver& observer_;
    const BindingPacing pacing_;
    std::atomic<BindingStep> step_{BindingStep::Idle};
    std::atomic<int> lastCode_{0};
    int progress_ = 0;
    std::mutex sleepMutex_;
    std::condition_variable_any sleep_;
    std::jthread worker_;
};

}  // namespace zorvane
