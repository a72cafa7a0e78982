#pragma once

// The start-up steps that need no window, the same for every front end: command line,
// folders, this PC's identity and address, and the stored preferences. The single-instance
// check and the update offer come before them and are the front end's (they decide which
// window shows).

#include "app/app_state.h"
#include "app/command_line.h"
#include "foundation/settings_file.h"

namespace zorvane {

inline constexpr char kNoNetworkLog[] = "得到本机网络信息失败！";
inline constexpr char kNoNetworkMessage[] = "请检查您的网络，电脑是否联网！";

enum class StartUpResult { Ready, NoNetwork };

// What a front end does when this PC has no usable address. The desktop program stops: it
// shows kNoNetworkMessage and ends without reading the settings store. The command line
// goes on, since some of its verbs need no network; what needs one finds `localAddress`
// empty and says so.
enum class WithoutNetwork { Stop, GoOn };

// NoNetwork when no usable local address was found; the stored preferences are then read
// only with WithoutNetwork::GoOn.
StartUpResult PrepareEnvironment(AppState& app, const Settings& settings,
                                 const CommandLine& commandLine, WithoutNetwork withoutNetwork);

}  // namespace zorvane
