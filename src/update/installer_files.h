#pragma once

// The installer on this PC: where it lands in the data folder, how old ones are cleared
// away, and how it is started with the desktop's default action.

#include <optional>
#include <string>

namespace zorvane {

// Every installer a check may leave behind begins with this.
inline constexpr char kInstallerPrefix[] = "ZorvaneSetup";

// Deletes every file (not folder) of `dataFolder` whose name begins with
// "ZorvaneSetup", unfinished downloads included. Nothing for an empty folder name.
void DeleteOldInstallers(const std::string& dataFolder);

// `dataFolder` + "/" + the address's text after its last "/". nullopt when the folder
// is unnamed or that text is empty, "." or "..": the cloud's address must not be able
// to name anything but a file in the data folder.
std::optional<std::string> InstallerLocalPath(const std::string& dataFolder,
                                              const std::string& address);

// Hands the file to "xdg-open" (found through PATH, started without a shell) and waits
// for it: in a desktop session it passes the file on to the desktop and returns at once.
// 0 when it reports success, else -1.
int StartInstaller(const std::string& path);

}  // namespace zorvane
