#pragma once

// downloadlist.db: download requests per account, read and removed by the download queue
// (the rows are written by others). Results are success flags.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/backup_record.h"

namespace zorvane {

// The account's rows, added to `out` by Id.
bool DownloadSelect(const std::string& dbPath, std::string_view account, DownloadBatch& out);

// Removes the row with that Id; an Id without a row is no failure.
bool DownloadDelete(const std::string& dbPath, std::int64_t id);

}  // namespace zorvane
