#pragma once

// The backup page's line under the upload bar: how many files wait for the box.

#include <string>

namespace zorvane {

// "剩余%d个文件等待备份....", with "正在扫描：" before it while the scan still runs; %d
// receives the low 32 bits of the count.
std::string RemainingBackupText(long long remaining, bool scanning);

}  // namespace zorvane
