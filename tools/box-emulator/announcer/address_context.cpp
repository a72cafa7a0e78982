#include "address_context.h"

#include <iostream>

namespace zorvane {
namespace {

// GUPnP serves descriptions on the TCP port of the number its SSDP socket drew at random;
// a connection of another program may hold that number on the address. Each try draws
// again.
constexpr int kTries = 8;

}  // namespace

GObjectHandle<GUPnPContext> NewAddressContext(const std::string& address) {
    GObjectHandle<GInetAddress> inet(g_inet_address_new_from_string(address.c_str()));
    if (!inet) {
        std::cerr << "box-announcer: not an address: " << address << "\n";
        return GObjectHandle<GUPnPContext>(nullptr);
    }
    for (int attempt = 1;; ++attempt) {
        GError* raw = nullptr;
        GObjectHandle<GUPnPContext> context(
            gupnp_context_new_for_address(inet.get(), 0, GSSDP_UDA_VERSION_1_0, &raw));
        GErrorHandle error(raw);
        if (context) {
            // libsoup would send even requests to local addresses through an http_proxy.
            soup_session_set_proxy_resolver(gupnp_context_get_session(context.get()), nullptr);
            return context;
        }
        if (attempt == kTries) {
            std::cerr << "box-announcer: no context on " << address << ": " << error->message
                      << "\n";
            return context;
        }
    }
}

}  // namespace zorvane
