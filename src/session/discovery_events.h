#pragma once

namespace zorvane {

enum class DiscoveryEvent : int {
    DeviceList = 3544,  // a media server came or went
};

class DiscoveryObserver {
public:
    virtual ~DiscoveryObserver() = default;
    // Called on the UPnP thread; never blocks it.
    virtual void post(DiscoveryEvent event) = 0;
};

}  // namespace zorvane
