#include <cstdio>

#include "app/engine_protocol.h"
#include "app/single_instance.h"
#include "backup/backup_events.h"
#include "cli/cli_context.h"

namespace zorvane::cli {
namespace {

// The page's 暂停任务 and 继续 buttons, for the backup that runs.
int Press(Context& context, EngineRequest request, const char* verb) {
    if (!context.args.empty()) {
        std::fprintf(stderr, "usage: zorvane-cli %s\n", verb);
        return kExitUsage;
    }
    std::string answer;
    pid_t runner = 0;
    switch (AskEngine(InstanceFolder(), request, {}, answer, runner)) {
        case EngineContact::Answered:
            return kExitOk;
        case EngineContact::NotRunning:
            std::fprintf(stderr, "%s\n", kNoBackupTask);
            return kExitFailed;
        case EngineContact::Failed:
            break;
    }
    std::fprintf(stderr, "The running backup (process %d) did not answer.\n",
                 static_cast<int>(runner));
    return kExitFailed;
}

}  // namespace

int RunPause(Context& context) {
    return Press(context, EngineRequest::Pause, "pause");
}

int RunContinue(Context& context) {
    return Press(context, EngineRequest::Continue, "continue");
}

}  // namespace zorvane::cli
