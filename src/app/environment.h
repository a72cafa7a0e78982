#pragma once

// This PC as the program sees it: its folders, its identity (which names its
// backup folder on the box) and its address on the local network.

#include <string>
#include <string_view>

#include "app/app_state.h"

namespace zorvane {

// tempFolder, dataFolder, picturesFolder, homeFolder and programFolder. The data and temp
// folders are user-only (0700): they hold the remembered password and work files
// with fixed names; a data folder of this user's with a looser mode is tightened. A
// folder that can't be made stays named; later users report.
void PrepareFolders(AppState& app);

// A 0700 folder of this user's own: $XDG_RUNTIME_DIR/zorvane, else zorvane-<uid>
// under $TMPDIR (or /tmp) after checking that nobody else owns or can enter it.
// Ends with "/"; empty when no such folder can be had.
std::string PrivateTempFolder();

// The folder that holds the running executable.
std::string ProgramFolder();

// Host name, "-", the serial of the disk that holds "/" (empty when none reports one).
std::string MachineIdentity();

// The first IPv4 address of an interface that is up and not loopback, else the
// host name's address. Empty when neither is usable.
std::string FindLocalAddress();
bool IsUsableLocalAddress(std::string_view address);

}  // namespace zorvane
