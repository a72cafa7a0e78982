#pragma once

// What the announcer takes from the emulator's state file for each box.

#include <string>
#include <vector>

namespace zorvane {

struct AnnouncedBox {
    std::string serial, address, friendlyName;
    std::string uuid;  // "5a7e3c1d-" + boundTag + "-" + uuidSuffix
    bool operator==(const AnnouncedBox&) const = default;
};

// 0 with `out` filled from the state file's "boxes", -1 when it can't be read or parsed
// (a state file caught half-written is read again on the next poll).
int ReadAnnouncedBoxes(const std::string& statePath, std::vector<AnnouncedBox>& out);

}  // namespace zorvane
