#include "backup/remaining_text.h"

#include <cstdint>
#include <cstdio>

namespace zorvane {

std::string RemainingBackupText(long long remaining, bool scanning) {
    const auto low = static_cast<std::int32_t>(static_cast<std::uint64_t>(remaining) & 0xffffffffU);
    char text[128];
    std::snprintf(text, sizeof text, "%s剩余%d个文件等待备份....", scanning ? "正在扫描：" : "",
                  static_cast<int>(low));
    return text;
}

}  // namespace zorvane
