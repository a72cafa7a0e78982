#pragma once

#include <string>
#include <vector>

namespace zorvane {

struct CommandLine {
    bool startedByAutorun = false;  // "/run:auto", written by the autostart entry
    bool menuxetPending = false;    // "/menuxet PATH": hand PATH to the running instance
    std::string menuxetArgument;
};

// Only the first argument counts, compared without regard to case.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace zorvane
