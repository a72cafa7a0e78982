#pragma once

// The UPnP context: GUPnP control points for media servers on every interface (or the
// one named), run by a GLib main loop on a thread of its own from construction to
// destruction. Servers are learnt from their announcements and from the answers to the
// control points' searches; the observer hears of every server that comes or goes.

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "session/discovery_events.h"

namespace zorvane {

class UpnpContext {
public:
    // `interfaceName` empty: every interface with an IPv4 address.
    UpnpContext(const std::string& interfaceName, DiscoveryObserver& observer);
    // Stops the loop; the observer hears nothing once this has returned.
    ~UpnpContext();
    UpnpContext(const UpnpContext&) = delete;
    UpnpContext& operator=(const UpnpContext&) = delete;

    // One entry per media server known now, in the order they were found: friendly name,
    // "upnp://" + UUID + "/", host and port of the URL base, serial number.
    std::vector<BoxEntry> MediaServers() const;

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

}  // namespace zorvane
