#include <algorithm>
#include <cstdio>

#include "app/environment.h"
#include "app/preferences.h"
#include "cli/cli_context.h"
#include "cli/cli_session.h"
#include "foundation/terminal_text.h"
#include "session/binding_controller.h"
#include "session/box_directory.h"
#include "session/box_discovery.h"
#include "session/cloud_authenticate.h"
#include "session/login_texts.h"

namespace zorvane::cli {
namespace {

void PrintSession(const AppState& app) {
    std::printf("泽瓦vu %s:%d (%s)\n", TerminalText(app.boxHost).c_str(), app.boxPort,
                app.lanMode ? "局域网" : "云端");
    std::printf("序列号: %s\n版本: %s\n主机名: %s\n", TerminalText(app.boxSerial).c_str(),
                TerminalText(app.boxVersion).c_str(), TerminalText(app.boxHostName).c_str());
    if (!app.boxNewVersion.empty())
        std::printf("新版本: %s\n", TerminalText(app.boxNewVersion).c_str());
}

class PrintingBinding : public BindingObserver {
public:
    void progress(int) override {}
    void bindEnabled(bool) override {}
    void resultLine(std::string_view text) override {
        if (!text.empty()) std::printf("%s\n", TerminalText(text).c_str());
    }
};

}  // namespace

int RunLogin(Context& context) {
    const bool remember = TakeFlag(context.args, "--remember");
    const bool autoLogin = TakeFlag(context.args, "--auto");
    std::optional<Credentials> credentials = TakeCredentials(context);
    if (!context.args.empty()) {
        std::fputs(
            "usage: zorvane-cli login [--user U] [--password P | --password-stdin] "
            "[--remember] [--auto]\n",
            stderr);
        return kExitUsage;
    }
    if (!credentials) return kExitFailed;
    if (!LogIn(context, *credentials, remember || autoLogin, autoLogin, false)) return kExitFailed;
    PrintSession(context.app);
    return kExitOk;
}

// Nothing is remembered any more, so no later start logs in by itself.
int RunLogout(Context& context) {
    AppState& app = context.app;
    app.password.clear();
    app.rememberPassword = false;
    app.autoLogin = false;
    SaveSettings(app, context.settings);
    return kExitOk;
}

// After a login answered 10001: binds the unbound box SERIAL to the account.
int RunBind(Context& context) {
    std::optional<Credentials> credentials = TakeCredentials(context);
    if (context.args.size() != 1) {
        std::fputs("usage: zorvane-cli bind SERIAL [--user U] [--password-stdin]\n", stderr);
        return kExitUsage;
    }
    if (!credentials) return kExitFailed;
    AppState& app = context.app;
    app.userName = credentials->user;
    app.password = credentials->password;
    app.localAddress = FindLocalAddress();

    CloudSession relay;
    const int code = CloudAuthenticate(app, context.settings, relay);
    if (code != kCloudNoBox) {
        const std::string text =
            LoginFailureText(code == 0 ? kCloudAlreadyBound : code, app.boxHost);
        std::printf("%s\n", TerminalText(text).c_str());
        return kExitFailed;
    }

    AddToFoundBoxes(ListMediaServers(context, kRootListingWait), app.foundBoxes);
    BoxEntry box;
    const auto unbound = UnboundBoxSerials(app.foundBoxes);
    if (std::find(unbound.begin(), unbound.end(), context.args[0]) == unbound.end() ||
        ChooseListedBox(app.foundBoxes, context.args[0], box) != 0) {
        std::printf("%s\n", kVanishedBoxText);
        return kExitFailed;
    }

    PrintingBinding printer;
    BindingController binding({app.userName, app.passwordCipher, relay.token}, printer);
    binding.bind(box);
    binding.wait();
    return binding.step() == BindingStep::Bound ? kExitOk : kExitFailed;
}

}  // namespace zorvane::cli
