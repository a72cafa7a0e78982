// zorvane-cli: the headless front end. Each verb prints what the matching window
// would show and exits 0 on success, 1 when the job failed, 2 on a usage error.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/interrupts.h"
#include "app/start_up.h"
#include "cli/cli_context.h"
#include "foundation/settings_file.h"
#include "foundation/super_log.h"

namespace {

using namespace zorvane;

constexpr char kUsage[] =
    "usage: zorvane-cli VERB ...\n"
    "  --version\n"
    "  login [--user U] [--password P | --password-stdin] [--remember] [--auto]\n"
    "  logout\n"
    "  bind SERIAL\n"
    "  backup [--once|--watch]\n"
    "  status | pause | continue\n"
    "  errors\n"
    "  retry PATH|--all\n"
    "  ignore PATH|--all\n"
    "  locate PATH\n"
    "  discover [--seconds N]\n"
    "  box call METHOD TYPE [NAME=VALUE ...] | capacity | reboot | poweroff\n"
    "  wifi show|on|off|set NAME [--password-stdin]\n"
    "  clear-cache\n"
    "  clear-records\n"
    "  update check|install\n"
    "  cloud status|progress|ls [FOLDER]\n"
    "  restore status|order [--password-stdin]\n"
    "  downloads run\n"
    "  permanent list|set [FOLDER ...]\n"
    "  dav ls|get|put|mkdir|rm ...\n"
    "  folders list|add PATH|remove PATH [--user NAME]\n"
    "  log-level 0|1|2\n"
    "  mount | unmount\n"
    "  autostart on|off|status\n"
    "Verbs that need a box log in with the stored account first.\n";

struct Verb {
    const char* name;
    int (*run)(cli::Context&);
    bool endsAtSafePoint = false;  // takes SIGINT and SIGTERM as events
};

constexpr Verb kVerbs[] = {
    {"autostart", cli::RunAutostart},
    {"backup", cli::RunBackup, true},
    {"bind", cli::RunBind},
    {"box", cli::RunBox},
    {"clear-cache", cli::RunClearCache},
    {"clear-records", cli::RunClearRecords},
    {"cloud", cli::RunCloud},
    {"continue", cli::RunContinue},
    {"dav", cli::RunDav},
    {"discover", cli::RunDiscover},
    {"downloads", cli::RunDownloadQueue},
    {"errors", cli::RunErrors},
    {"folders", cli::RunFolders},
    {"ignore", cli::RunIgnore},
    {"locate", cli::RunLocate},
    {"log-level", cli::RunLogLevel},
    {"login", cli::RunLogin},
    {"logout", cli::RunLogout},
    {"mount", cli::RunMount},
    {"pause", cli::RunPause},
    {"permanent", cli::RunPermanent},
    {"restore", cli::RunRestore},
    {"retry", cli::RunRetry},
    {"status", cli::RunStatus},
    {"unmount", cli::RunUnmount},
    {"update", cli::RunUpdate},
    {"wifi", cli::RunWifi},
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return cli::kExitUsage;
    }
    if (args[0] == "--version") {
        std::printf("zorvane-cli %s\n", kProgramVersion);
        return cli::kExitOk;
    }
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs)
        if (args[0] == v.name) verb = &v;
    if (!verb) {
        std::fputs(kUsage, stderr);
        return cli::kExitUsage;
    }

    // Before the log's writer, the first thread: every thread holds the signals back.
    if (verb->endsAtSafePoint) HoldInterrupts();
    // The log is the first thing started and the last stopped.
    SuperLogScope log(SuperLogPlaces::FromEnvironment());
    AppState app;
    const Settings settings = LoadSettingsFile(SettingsFilePath());
    // The verb is no start-up switch. Without a network the verbs that need none still run.
    PrepareEnvironment(app, settings, CommandLine{}, WithoutNetwork::GoOn);

    cli::Context context{app, settings, std::vector<std::string>(args.begin() + 1, args.end())};
    return verb->run(context);
}
