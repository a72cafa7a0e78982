#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zorvane {

// Row states of backuplist.Success besides a positive failure code.
inline constexpr int kSuccessPending = -1;
inline constexpr int kSuccessUploaded = 0;
inline constexpr int kSuccessIgnored = -2;

// One tracked local file or folder (a folder has both times 0). Times are OLE
// automation dates in local time.
struct BackupRecord {
    std::string account;
    std::string fileFullPath;
    std::string pathMd5;
    double createTime = 0;
    double modifyTime = 0;
    std::string fileMd5;
    std::int32_t success = kSuccessPending;
};

// Batches are keyed by FileFullPath.
using BackupBatch = std::map<std::string, BackupRecord>;

struct DownloadRecord {
    std::string fileFullPath;
    std::string format;
    std::string name;
    std::string fileLocalPath;
};

// Download rows keyed by Id.
using DownloadBatch = std::map<std::int64_t, DownloadRecord>;

}  // namespace zorvane
