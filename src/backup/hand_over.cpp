#include "backup/hand_over.h"

#include <sys/stat.h>

#include <string>

#include "app/backup_folders.h"
#include "app/preferences_store.h"
#include "backup/collect_folder.h"
#include "foundation/backup_store.h"

namespace zorvane {
namespace {

HandOver AddFolder(AppState& app, const Settings& settings, const std::string& path) {
    if (IsDemoAccount(settings, app.userName)) return HandOver::Refused;
    PreferencesStore store(app.configDb(), settings);
    BackupFolders folders(store);  // reads the rows as they stand now
    std::string entry;
    const FolderEdit edit = folders.add(app.userName, path, entry);
    if (edit == FolderEdit::Unchanged) return HandOver::FolderListed;
    if (edit != FolderEdit::Done) return HandOver::Refused;
    app.backupFolders = folders.all();
    return HandOver::FolderAdded;
}

HandOver QueueFile(const AppState& app, const std::string& path) {
    BackupRecord record;
    if (!RecordOfPath(path, app.userName, record)) return HandOver::Refused;
    BackupBatch batch{{record.fileFullPath, record}};
    return BackupSyncBatch(app.backupDb(), batch) ? HandOver::FileRecorded : HandOver::Refused;
}

}  // namespace

HandOver TakeHandOver(AppState& app, const Settings& settings, std::string_view payload) {
    const std::string path(payload.substr(0, payload.find('\0')));
    if (path.empty() || path.front() != '/' || app.userName.empty() || app.dataFolder.empty())
        return HandOver::Refused;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return HandOver::Refused;
    return S_ISDIR(st.st_mode) ? AddFolder(app, settings, path) : QueueFile(app, path);
}

}  // namespace zorvane
