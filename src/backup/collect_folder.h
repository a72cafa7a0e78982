#pragma once

// The records of a folder tree that appeared under a new name: what the scan would make
// of it, without the scan's system-folder test, stop check or database lookups.

#include <string>
#include <string_view>

#include "foundation/backup_record.h"

namespace zorvane {

// Adds a pending record for every folder and file below `folder` (the folder itself
// is not one of them) to `batch`.
void CollectFolder(const std::string& folder, std::string_view account, BackupBatch& batch);

// The record the scan would make of one path, or false when the path is gone or does
// not take part (a pipe, a socket, an office owner or lock file, a link to a folder).
bool RecordOfPath(const std::string& path, std::string_view account, BackupRecord& record);

}  // namespace zorvane
