#include "session/box_discovery.h"

#include <condition_variable>

#include "session/upnp_context.h"

namespace zorvane {
namespace {

// false when `stop` cut the wait short.
bool WaitFor(std::stop_token stop, std::chrono::milliseconds wait) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, stop, wait, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace

BoxDiscovery::BoxDiscovery(const Settings& settings, DiscoveryObserver& observer)
    : interfaceName_(settings.discoveryInterface), observer_(observer) {}

BoxDiscovery::~BoxDiscovery() = default;

int BoxDiscovery::RootListing(std::stop_token stop, std::vector<BoxEntry>& listing,
                              std::chrono::milliseconds wait) {
    UpnpContext* context;
    {
        std::lock_guard lock(mutex_);
        if (!context_) context_ = std::make_unique<UpnpContext>(interfaceName_, observer_);
        context = context_.get();
        ++listings_;
    }

    const bool waited = WaitFor(stop, wait);
    listing = waited ? context->MediaServers() : std::vector<BoxEntry>{};

    std::lock_guard lock(mutex_);
    if (--listings_ == 0 && releaseRequested_) {
        releaseRequested_ = false;
        context_.reset();
    }
    return waited ? 0 : -1;
}

void BoxDiscovery::Release() {
    std::lock_guard lock(mutex_);
    if (listings_ > 0) {
        releaseRequested_ = true;
        return;
    }
    context_.reset();
}

}  // namespace zorvane
