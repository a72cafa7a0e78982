#pragma once

// Shows a local file in the desktop's file manager: the file selected through the
// FileManager1 interface on the session bus, else its folder opened with xdg-open.

#include <string>

namespace zorvane {

// Nothing is at the path: nothing is shown either.
inline constexpr int kLocateNotFound = 1;

// `path` is absolute. 0 when the file manager was asked or xdg-open started,
// kLocateNotFound when nothing is at `path`, else -1. Blocks at most for the bus call's
// time-out; xdg-open is not waited for.
int LocateFile(const std::string& path);

}  // namespace zorvane
