#pragma once

// The UPnP description of one announced box and the service documents it names.

#include <string>

#include "announced_box.h"

namespace zorvane {

// The description's file name inside the box's folder: it carries the UUID, so a
// re-announced box is fetched from a new location instead of a control point's cache.
std::string DescriptionFileName(const AnnouncedBox& box);

// Writes the description and the two service documents into `folder` (which must exist).
// 0 or -1.
int WriteDeviceDescription(const AnnouncedBox& box, const std::string& folder);

}  // namespace zorvane
