#pragma once

// A GUPnP context on one address, its descriptions fetched without a proxy.

#include <libgupnp/gupnp.h>

#include <string>

#include "foundation/glib_handles.h"

namespace zorvane {

// Null (with the reason on stderr) when no context can be made on `address`.
GObjectHandle<GUPnPContext> NewAddressContext(const std::string& address);

}  // namespace zorvane
