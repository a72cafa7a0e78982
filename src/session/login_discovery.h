#pragma once

// Discovery as the login dialog runs it: as the dialog opens, one root listing whose
// only purpose is to start the UPnP context; on the first device-list event, the box
// listing that fills `foundBoxes`, tells the login, and releases the context.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "session/box_discovery.h"
#include "session/login_controller.h"

namespace zorvane {

class LoginDiscovery : public DiscoveryObserver {
public:
    LoginDiscovery(AppState& app, const Settings& settings, LoginController& login);
    ~LoginDiscovery() override;
    LoginDiscovery(const LoginDiscovery&) = delete;
    LoginDiscovery& operator=(const LoginDiscovery&) = delete;

    void start();
    // Blocks until the box listing ended (or `timeout` passed); for callers without a
    // dialog that want every box before they go on.
    bool waitFinished(std::chrono::milliseconds timeout);

    void post(DiscoveryEvent event) override;

private:
    void boxListing(std::stop_token stop);

    AppState& app_;
    LoginController& login_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool deviceListSeen_ = false;
    bool finished_ = false;
    // After what `post` touches: the UPnP loop posts until the discovery ends.
    BoxDiscovery discovery_;
    // Declared last: the workers end before the discovery they use.
    std::jthread starter_;
    std::jthread listing_;
};

}  // namespace zorvane
