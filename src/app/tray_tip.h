#pragma once

// The tray icon's tip: the program's name, or while the window is hidden during a backup
// the file on its way and how far the backup has come.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane {

inline constexpr char kIdleTrayTip[] = "泽瓦管家";
inline constexpr std::size_t kTipFileNameChars = 50;
inline constexpr std::size_t kTrayTipChars = 127;

// "正在备份 " + the file name (its first 50 characters and "***" when longer) + "," + the
// progress text, at most 127 characters. Characters, not bytes: a cut never splits one.
std::string BackupTrayTip(std::string_view fileName, std::string_view progressText);

// The first `count` characters of UTF-8 `text`, all of it when shorter.
std::string_view FirstChars(std::string_view text, std::size_t count);

}  // namespace zorvane
