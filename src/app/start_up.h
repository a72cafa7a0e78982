#pragma once

// The start-up steps that need no window: command line, folders, this PC's identity
// and address, and the stored preferences. The single-instance check and the update
// offer come before them and are the front end's (they decide which window shows).

#include "app/app_state.h"
#include "app/command_line.h"
#include "foundation/settings_file.h"

namespace zorvane {

inline constexpr char kNoNetworkLog[] = "得到本机网络信息失败！";
inline constexpr char kNoNetworkMessage[] = "请检查您的网络，电脑是否联网！";

enum class StartUpResult { Ready, NoNetwork };

// On NoNetwork nothing is read from the settings store.
StartUpResult PrepareEnvironment(AppState& app, const Settings& settings,
                                 const CommandLine& commandLine);

}  // namespace zorvane
