#pragma once

// Whole small files of the desktop's places, read and replaced in one step: a reader
// sees the old text or the new one, never a half-written file.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zorvane {

// 0 with `text` filled, 1 when there is no such file (`text` empty), -1 otherwise.
int ReadPlaceFile(const std::string& path, std::string& text);

// Writes `text` to a temporary file beside `path`, syncs it and renames it over `path`;
// its folder is made when missing, an existing file's mode kept. 0, or -1 (errno set) with nothing
// changed.
int ReplacePlaceFile(const std::string& path, std::string_view text, mode_t mode = 0644);

// 0 when `path` is gone (also when it never was), -1 otherwise.
int RemovePlaceFile(const std::string& path);

// Where the places live, read from the environment at each call.
std::string BookmarksFile();    // $XDG_CONFIG_HOME/gtk-3.0/bookmarks
std::string AutostartFile();    // $XDG_CONFIG_HOME/autostart/zorvane.desktop
std::string DesktopLinkFile();  // "泽瓦vu.desktop" on the desktop; empty without a desktop
std::string DriveIconPath(const std::string& programFolder);  // the icon beside the program

}  // namespace zorvane
