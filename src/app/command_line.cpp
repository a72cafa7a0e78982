#include "app/command_line.h"

#include <strings.h>

namespace zorvane {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    if (arguments.empty()) return line;
    const char* first = arguments[0].c_str();
    if (strcasecmp(first, "/menuxet") == 0 && arguments.size() >= 2) {
        line.menuxetPending = true;
        line.menuxetArgument = arguments[1];
    } else if (strcasecmp(first, "/run:auto") == 0) {
        line.startedByAutorun = true;
    }
    return line;
}

}  // namespace zorvane
