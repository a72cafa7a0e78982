#include <cstdio>

#include "cli/cli_context.h"
#include "foundation/shared_level.h"

namespace zorvane::cli {

// Every running program adopts the new level within a few seconds and keeps it in
// its SuperLog.ini.
int RunLogLevel(Context& context) {
    const auto& args = context.args;
    if (args.size() != 1 || args[0].size() != 1 || args[0][0] < '0' || args[0][0] > '2') {
        std::fputs("usage: zorvane-cli log-level 0|1|2\n", stderr);
        return kExitUsage;
    }
    if (!PublishSharedLevel(DefaultSharedLevelName(), args[0][0] - '0')) {
        std::fputs("The shared log level could not be written.\n", stderr);
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace zorvane::cli
