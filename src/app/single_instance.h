#pragma once

// One program per user. The first start takes an exclusive lock on
// "GUID_ZORVANE_APP.lock" in the user's runtime folder and listens on the local
// socket "GUID_ZORVANE_APP" beside it (mode 0600, callers of other users are
// refused). A later start asks that socket which window is up and either has it
// brought forward or hands its "/menuxet" path over, then ends. Other programs of the
// user reach the running program's backup engine through the same socket
// (engine_protocol.h).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/engine_protocol.h"
#include "foundation/unique_fd.h"

namespace zorvane {

inline constexpr char kInstanceName[] = "GUID_ZORVANE_APP";
inline constexpr char kLoginWindowTitle[] = "泽瓦管家登录";
inline constexpr char kMainWindowTitle[] = "泽瓦管家";
inline constexpr char kLoginFirstMessage[] = "请先登录，再重新操作！";

enum class ShownWindow : char { None = '0', Login = '1', Main = '2' };

// Implemented by the front end of the first instance; called on the listener's thread.
class InstanceHost {
public:
    virtual ~InstanceHost() = default;
    virtual ShownWindow shownWindow() = 0;
    virtual void bringToFront(ShownWindow window) = 0;
    // `payload` is the path's bytes followed by one zero byte.
    virtual void handOver(const std::string& payload) = 0;
};

// A program without windows (zorvane-cli): a later start is never brought forward.
class NoWindow final : public InstanceHost {
public:
    ShownWindow shownWindow() override { return ShownWindow::None; }
    void bringToFront(ShownWindow) override {}
    void handOver(const std::string&) override {}
};

// The folder that holds the lock and the socket: $XDG_RUNTIME_DIR, else the
// private temp folder.
std::string InstanceFolder();

class InstanceListener {
public:
    // Null when another instance holds the lock (or the folder is unusable). Engine
    // requests go to `engine`; without one they are answered EngineAnswer::NoEngine.
    static std::unique_ptr<InstanceListener> Start(const std::string& folder, InstanceHost& host,
                                                   EngineRequests* engine = nullptr);
    ~InstanceListener();

    // The engine that answers from now on; null: requests are answered NoEngine. A
    // program whose engine starts after the listener attaches it, and detaches it before
    // it goes: a request still waiting for the old one is given up (its asker is told
    // nothing), and once this returns the old one is never called again.
    void attachEngine(EngineRequests* engine);

private:
    InstanceListener(UniqueFd lock, UniqueFd socket, std::string socketPath, InstanceHost& host,
                     EngineRequests* engine);
    void serve(std::stop_token stop);
    void answer(std::stop_token stop, int client);
    void answerEngine(std::stop_token stop, int client, char kind, const std::string& payload);

    UniqueFd lock_;
    UniqueFd socket_;
    UniqueFd wake_;  // eventfd that interrupts the accept loop
    std::string socketPath_;
    InstanceHost& host_;
    std::mutex engineMutex_;
    std::condition_variable engineIdle_;
    EngineRequests* engine_;              // guarded by engineMutex_
    std::stop_source* asking_ = nullptr;  // the request waiting for engine_, if any
    std::jthread thread_;
};

enum class SecondStart {
    NotRunning,      // nobody answered: start as the first instance
    NoWindow,        // an instance runs but shows no window: start normally
    LoginShown,      // its login dialog was brought forward (show kLoginFirstMessage if a path was
                     // pending)
    BroughtForward,  // its main window was brought forward
    HandedOver,      // the path went to its main window
};

SecondStart ContactRunningInstance(const std::string& folder, const CommandLine& commandLine);

// The process that listens in `folder` for this user; 0 when none does.
pid_t RunningInstance(const std::string& folder);

}  // namespace zorvane
