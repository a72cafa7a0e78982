#pragma once

// Starting the program with the user's session: the autostart entry
// $XDG_CONFIG_HOME/autostart/zorvane.desktop that runs it with "/run:auto".

#include <string>

namespace zorvane {

// The desktop program in `programFolder`.
std::string DesktopProgram(const std::string& programFolder);

// 1 when the entry exists, is not hidden and starts `program` with "/run:auto" (compared
// without regard to case), else 0.
int IsAutorunRegistered(const std::string& program);

// 0 with the entry written (or removed), -1 (errno set) with it left as it was, e.g. when
// the autostart folder is read-only.
int RegisterAutorun(const std::string& program);
int UnregisterAutorun();

}  // namespace zorvane
