#pragma once

// The installer on this PC: where it lands, how old ones are cleared away, and how it is
// started with the desktop's default action. The descriptor's address chooses nothing of
// the local path: every installer lands under a name of ours in a folder of its own.

#include <optional>
#include <string>
#include <string_view>

namespace zorvane {

// Every installer a check may leave behind begins with this.
inline constexpr char kInstallerPrefix[] = "ZorvaneSetup";

// `dataFolder` + "/installer".
std::string InstallerFolder(const std::string& dataFolder);

// Makes the installer folder (0700) when it is missing; its path when it is a folder of
// this user's own that nobody else may enter, else nullopt.
std::optional<std::string> PrepareInstallerFolder(const std::string& dataFolder);

// "ZorvaneSetup-" + the four numbers of `version` + the ending of the address's file name
// when it is one the desktop starts installers by (".run", ".deb", ".rpm", ".AppImage").
// nullopt when `version` is not four numbers.
std::optional<std::string> InstallerFileName(std::string_view version, std::string_view address);

// Deletes every file (not folder) whose name begins with "ZorvaneSetup", unfinished
// downloads included, in the installer folder and in `dataFolder` itself (where older
// builds put them). Nothing for an empty folder name.
void DeleteOldInstallers(const std::string& dataFolder);

// Hands the file to "xdg-open" (found through PATH, started without a shell) and waits
// for it: in a desktop session it passes the file on to the desktop and returns at once.
// 0 when it reports success, else -1.
int StartInstaller(const std::string& path);

}  // namespace zorvane
