#pragma once

#include <string>

namespace zorvane {

// Searches for UPnP media servers from `address` for `seconds` and prints one line per
// device as a client reads it: UDN, friendly name, serial number and URL base,
// tab-separated; a device that says byebye meanwhile gives its UDN and "gone". 0, or -1
// when no search could start on `address`.
int RunMediaServerSearch(const std::string& address, int seconds);

}  // namespace zorvane
