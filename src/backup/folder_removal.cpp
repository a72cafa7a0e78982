#include "backup/folder_removal.h"

#include "foundation/backup_store.h"

namespace zorvane {

int RunRemovalPass(const std::string& backupDb, std::string_view account,
                   std::set<std::string>& folders) {
    return BackupDeleteUnderFolders(backupDb, account, folders) ? 0 : -1;
}

}  // namespace zorvane
