#pragma once

// Box discovery as the login and the binding use it: root listings of every media server
// on the LAN over one UPnP context, which is created by the first listing and released
// on request once no listing uses it any more.

#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "foundation/settings_file.h"
#include "session/discovery_events.h"

namespace zorvane {

class UpnpContext;

inline constexpr std::chrono::milliseconds kRootListingWait = std::chrono::seconds(3);

class BoxDiscovery {
public:
    // Listens on `settings.discoveryInterface` (empty: every interface). The observer
    // hears DeviceList from the UPnP thread while a context runs.
    BoxDiscovery(const Settings& settings, DiscoveryObserver& observer);
    // Releases the context at once: every root listing must have returned by then.
    ~BoxDiscovery();
    BoxDiscovery(const BoxDiscovery&) = delete;
    BoxDiscovery& operator=(const BoxDiscovery&) = delete;

    // Root listing ("upnp://"): starts the UPnP context when none runs, waits `wait`
    // while announcements and search answers arrive, then lists every media server
    // known. 0 with `listing` filled; -1 with it empty when `stop` ended the wait.
    // Listings may run on several threads at once.
    int RootListing(std::stop_token stop, std::vector<BoxEntry>& listing,
                    std::chrono::milliseconds wait = kRootListingWait);

    // Releases the UPnP context now, or as soon as the last running root listing ends.
    // The next root listing starts a new one.
    void Release();

private:
    const std::string interfaceName_;
    DiscoveryObserver& observer_;
    std::mutex mutex_;  // guards the members below
    std::unique_ptr<UpnpContext> context_;
    int listings_ = 0;
    bool releaseRequested_ = false;
};

}  // namespace zorvane
