#include "app/start_up.h"

#include <string>

#include "app/environment.h"
#include "app/preferences.h"
#include "foundation/super_log.h"

namespace zorvane {

StartUpResult PrepareEnvironment(AppState& app, const Settings& settings,
                                 const CommandLine& commandLine, WithoutNetwork withoutNetwork) {
    SuperLogWrite(1, std::string("软件版本：") + kProgramVersion);
    app.startedByAutorun = commandLine.startedByAutorun;
    app.menuxetPending = commandLine.menuxetPending;
    app.menuxetArgument = commandLine.menuxetArgument;

    PrepareFolders(app);
    app.machineId = MachineIdentity();
    SuperLogWrite(1, "GetHardDiskSerialNumber :: " + app.machineId);
    app.localAddress = FindLocalAddress();
    StartUpResult result = StartUpResult::Ready;
    if (app.localAddress.empty()) {
        SuperLogWrite(2, kNoNetworkLog);
        result = StartUpResult::NoNetwork;
        if (withoutNetwork == WithoutNetwork::Stop) return result;
    }
    SuperLogWrite(1, "开始运行程序");
    LoadSettings(app, settings);
    return result;
}

}  // namespace zorvane
