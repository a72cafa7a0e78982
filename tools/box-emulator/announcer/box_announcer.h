#pragma once

// Announces boxes as UPnP media servers, one GUPnP context per box address.

#include <libgupnp/gupnp.h>

#include <map>
#include <string>
#include <vector>

#include "announced_box.h"
#include "foundation/glib_handles.h"

namespace zorvane {

class BoxAnnouncer {
public:
    // `folder` receives one sub-folder per address with the descriptions served there,
    // and the file "locations" listing "serial uuid description-url" per announced box.
    explicit BoxAnnouncer(std::string folder);

    // Announces `boxes`; a box that vanished or changed (UUID after binding, name, address)
    // says byebye first. A box whose address can't be used is left out and tried again on
    // the next call.
    void apply(const std::vector<AnnouncedBox>& boxes);

    // Says byebye for every box.
    void withdrawAll();

private:
    struct Announced {
        AnnouncedBox box;
        GObjectHandle<GUPnPRootDevice> device;
    };

    GUPnPContext* contextFor(const std::string& address);
    GObjectHandle<GUPnPRootDevice> announce(const AnnouncedBox& box);
    void withdraw(Announced& announced);
    void writeLocations() const;

    std::string folder_;
    std::map<std::string, GObjectHandle<GUPnPContext>> contexts_;
    std::vector<Announced> announced_;
};

}  // namespace zorvane
