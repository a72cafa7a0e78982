#include "backup/backup_engine.h"

#include <algorithm>

#include "backup/change_handler.h"
#include "backup/folder_rules.h"
#include "foundation/background_thread.h"
#include "foundation/backup_store.h"
#include "foundation/sqlite_db.h"

namespace zorvane {

BackupTiming BackupTiming::FromSettings(const Settings& settings) {
    BackupTiming timing;
    timing.scanPause = std::chrono::milliseconds(std::max(0, settings.scanPauseMs));
    timing.uploadPause = std::chrono::milliseconds(std::max(0, settings.uploadPauseMs));
    if (settings.backupProfile == BackupProfile::Full) timing.scanPause = timing.uploadPause = {};
    return timing;
}

LargeFileSizes LargeFileSizes::FromSettings(const Settings& settings) {
    LargeFileSizes sizes;
    if (settings.largeFileBytes > 0) sizes.threshold = settings.largeFileBytes;
    if (settings.pieceBytes > 0) sizes.piece = settings.pieceBytes;
    return sizes;
}

std::chrono::milliseconds BoxRetryWait(int look, std::chrono::milliseconds first,
                                       std::chrono::milliseconds longest) {
    std::chrono::milliseconds wait = std::min(first, longest);
    for (int i = 0; i < look && wait < longest; ++i) wait = std::min(wait * 2, longest);
    return wait;
}

BackupAccount BackupAccountOf(const AppState& app) {
    return {app.userName,   app.machineId,  app.tempFolder,
            app.homeFolder, app.backupDb(), app.localAddress};
}

BackupEngine::BackupEngine(BackupAccount account, SessionHolder& session,
                           const BackupFolders& folders, const Settings& settings,
                           BackupObserver& observer, BackupTiming timing, LargeFileSizes sizes)
    : account_(std::move(account)),
      session_(session),
      folders_(folders),
      settings_(settings),
      observer_(observer),
      timing_(timing),
      sizes_(sizes),
      changeJobs_(account_.userName, account_.backupDb, *this, timing.changeRetry),
      control_([this](std::stop_token stop) { control(stop); }) {}

BackupEngine::~BackupEngine() {
    stop();
    if (control_.joinable()) control_.join();
}

void BackupEngine::start() {
    submit({EngineCommand::Start});
}

void BackupEngine::startScan() {
    submit({EngineCommand::StartScan});
}

void BackupEngine::startUpload() {
    submit({EngineCommand::StartUpload});
}

void BackupEngine::stopScan() {
    submit({EngineCommand::StopScan});
}

void BackupEngine::applyFolderChoice(FolderChoice choice) {
    submit({EngineCommand::FolderChoice, std::move(choice)});
}

// Pausing takes effect at once: a worker looks at the flag before each record.
void BackupEngine::pause() {
    paused_ = true;
    submit({EngineCommand::Pause});
}

void BackupEngine::resume() {
    {
        std::lock_guard lock(wakeMutex_);
        paused_ = false;
        wake_.notify_all();
    }
    submit({EngineCommand::Continue});
}

void BackupEngine::clearRecords() {
    submit({EngineCommand::ClearRecords});
}

// Requests still queued are dropped: the engine is ending.
void BackupEngine::stop() {
    {
        std::lock_guard lock(controlMutex_);
        if (stopped_) return;
        stopped_ = true;
        requests_.clear();
        requests_.push_back({EngineCommand::Stop});
    }
    controlWake_.notify_all();
}

void BackupEngine::submit(Request request) {
    {
        std::lock_guard lock(controlMutex_);
        if (stopped_) return;
        requests_.push_back(std::move(request));
    }
    controlWake_.notify_all();
}

void BackupEngine::control(std::stop_token) {
    // Ends after the workers, whose connections come and go with their threads.
    const DbKeepOpen backupDbOpen(backupDb(), DbTable::Backup);
    for (;;) {
        Request request{EngineCommand::Start};
        {
            std::unique_lock lock(controlMutex_);
            controlWake_.wait(lock, [this] { return workerEnded_ || !requests_.empty(); });
            // Until the ended worker is joined and started again if it was asked to be,
            // the engine is not idle.
            carrying_ = true;
            if (workerEnded_) {
                lock.unlock();
                reapEnded();
                {
                    std::lock_guard again(controlMutex_);
                    carrying_ = false;
                }
                controlWake_.notify_all();
                continue;
            }
            request = std::move(requests_.front());
            requests_.pop_front();
        }
        carryOut(request);
        {
            std::lock_guard lock(controlMutex_);
            carrying_ = false;
        }
        controlWake_.notify_all();
        observer_.commandDone(request.command);
        if (request.command == EngineCommand::Stop) return;
    }
}

void BackupEngine::carryOut(Request& request) {
    switch (request.command) {
        case EngineCommand::Start:
            launchScan();
            launchUpload();
            watchAccountFolders();
            break;
        case EngineCommand::StartScan:
            launchScan();
            break;
        case EngineCommand::StartUpload:
            launchUpload();
            break;
        case EngineCommand::StopScan:
            endWorkers(true, false);
            break;
        case EngineCommand::FolderChoice: {
            endWorkers(true, true);
            {
                std::lock_guard lock(removedLock_);
                removedFolders_ = request.choice.removed;
            }
            {
                std::lock_guard lock(addedLock_);
                addedFolders_ = std::move(request.choice.added);
            }
            remainingCount_ = 0;
            uploaderWriting_ = false;
            scannerWriting_ = false;
            uploadActive_ = false;
            backupRunning_ = false;
            for (const std::string& folder : request.choice.removed) StopWatching(folder);
            launchUpload();
            watchAccountFolders();
            launchScan();
            break;
        }
        case EngineCommand::Pause:
        case EngineCommand::Continue:
            break;
        case EngineCommand::ClearRecords:
            endWorkers(true, true);
            deleteAccountRows();
            launchUpload();
            break;
        case EngineCommand::Stop:
            // Changes stop arriving first: until then they may ask for an upload.
            watcher_.UnwatchAll();
            {
                // Ended outside the lock: a wait that just ended may be telling its return.
                std::map<std::string, std::unique_ptr<FolderReturn>> ended;
                {
                    std::lock_guard lock(returnsMutex_);
                    ended.swap(returns_);
                }
            }
            changeJobs_.stop();
            endWorkers(true, true);
            break;
    }
}

// With both workers ended; the change handlers may still write a row, one at a time.
void BackupEngine::deleteAccountRows() {
    {
        std::lock_guard lock(writeMutex_);
        // A fresh database gets its table from the first write, which reports that as a
        // failure; there was nothing to delete then.
        if (!BackupDeleteAccount(backupDb(), userName()))
            BackupDeleteAccount(backupDb(), userName());
    }
    unwritten_.clear();
    recordsUnwritable_ = false;
    std::int64_t pending = 0;
    BackupCountPending(backupDb(), userName(), pending);
    remainingCount_ = pending;
    observer_.post(BackupCommand::UpdateRemaining);
}

// A scan asked for while one runs follows it: the running one may have passed the
// changes it is wanted for.
void BackupEngine::launchScan() {
    {
        std::lock_guard lock(controlMutex_);
        if (scanRunning_) {
            scanAgain_ = true;
            return;
        }
        scanRunning_ = true;
        scanAgain_ = false;
    }
    if (scanThread_.joinable()) scanThread_.join();
    scanThread_ = std::jthread([this](std::stop_token stop) {
        RunAsBackgroundThread();
        scanWorker(stop);
        workerEnded(scanRunning_);
    });
}

// A worker that found no pending rows may still be on its way out when new rows
// arrive: it goes round once more instead of leaving them.
void BackupEngine::launchUpload() {
    {
        std::lock_guard lock(controlMutex_);
        if (uploadRunning_) {
            uploadAgain_ = true;
            return;
        }
        uploadRunning_ = true;
        uploadAgain_ = false;
    }
    if (uploadThread_.joinable()) uploadThread_.join();
    uploadThread_ = std::jthread([this](std::stop_token stop) {
        RunAsBackgroundThread();
        uploadWorker(stop);
        workerEnded(uploadRunning_);
    });
}

void BackupEngine::workerEnded(std::atomic<bool>& running) {
    {
        std::lock_guard lock(controlMutex_);
        running = false;
        workerEnded_ = true;
    }
    controlWake_.notify_all();
}

// Joins what ended (at once: an ended worker only returns) and starts what was asked
// for again meanwhile.
void BackupEngine::reapEnded() {
    bool scanAgain = false, uploadAgain = false;
    {
        std::lock_guard lock(controlMutex_);
        workerEnded_ = false;
        if (!scanRunning_) std::swap(scanAgain, scanAgain_);
        if (!uploadRunning_) std::swap(uploadAgain, uploadAgain_);
    }
    if (!scanRunning_ && scanThread_.joinable()) scanThread_.join();
    if (!uploadRunning_ && uploadThread_.joinable()) uploadThread_.join();
    if (scanAgain) launchScan();
    if (uploadAgain) launchUpload();
}

// The workers check their stop tokens between entries and records, never inside a
// database write; a blocking transfer ends on its own token.
void BackupEngine::endWorkers(bool scan, bool upload) {
    if (scan) scanThread_.request_stop();
    if (upload) uploadThread_.request_stop();
    {
        std::lock_guard lock(wakeMutex_);
        wake_.notify_all();
    }
    {
        std::unique_lock lock(controlMutex_);
        controlWake_.wait(lock,
                          [&] { return !(scan && scanRunning_) && !(upload && uploadRunning_); });
        if (scan) scanAgain_ = false;
        if (upload) uploadAgain_ = false;
    }
    if (scan && scanThread_.joinable()) scanThread_.join();
    if (upload && uploadThread_.joinable()) uploadThread_.join();
}

bool BackupEngine::idle() const {
    return requests_.empty() && !carrying_ && !workerEnded_ && !scanRunning_ && !uploadRunning_;
}

bool BackupEngine::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(controlMutex_);
    return controlWake_.wait_for(lock, timeout, [this] { return idle(); });
}

bool BackupEngine::waitUntilIdle(std::stop_token stop) {
    std::unique_lock lock(controlMutex_);
    return controlWake_.wait(lock, stop, [this] { return idle(); });
}

void BackupEngine::StartWatching(const std::string& folder) {
    forgetReturn(folder);
    if (watcher_.IsWatched(folder)) watcher_.UnwatchFolder(folder);
    const int started =
        watcher_.WatchFolder(folder, kBackupNotifyFilter,
                             std::make_shared<CDirectoryChangeHandler_ListBox>(
                                 changeJobs_, observer_, folder,
                                 [this](const std::string& gone) { folderUnavailable(gone); }));
    if (started == kWatchBadPath || !FolderReadable(folder))
        folderUnavailable(folder);
    else
        folderAvailable(folder, FolderAvailability::Back);
}

void BackupEngine::StopWatching(const std::string& folder) {
    forgetReturn(folder);
    if (watcher_.IsWatched(folder)) watcher_.UnwatchFolder(folder);
    folderAvailable(folder, FolderAvailability::Dropped);
}

// Its return is taken as a new choice of the folder: scanned whole and watched again.
void BackupEngine::folderUnavailable(const std::string& folder) {
    std::lock_guard lock(returnsMutex_);
    if (unavailable_.insert(folder).second)
        observer_.folderAvailability(folder, FolderAvailability::Unavailable);
    if (returns_.contains(folder)) return;
    returns_[folder] = std::make_unique<FolderReturn>(folder, [this, folder] {
        folderAvailable(folder, FolderAvailability::Back);
        applyFolderChoice(FolderChoice{{}, {folder}});
    });
}

void BackupEngine::folderAvailable(const std::string& folder, FolderAvailability now) {
    std::lock_guard lock(returnsMutex_);
    if (unavailable_.erase(folder) != 0) observer_.folderAvailability(folder, now);
}

// The rows below an unavailable folder are left pending: its files are not gone for good.
bool BackupEngine::waitsForFolder(const std::string& path) {
    std::lock_guard lock(returnsMutex_);
    return std::ranges::any_of(unavailable_, [&](const std::string& folder) {
        return path == FolderWithoutSlash(folder) || IsBelowFolder(path, folder);
    });
}

// Told before the watch notices: the row waits for its folder instead of failing.
bool BackupEngine::folderWentAway(const std::string& path) {
    for (const std::string& folder : folders_.forUser(userName())) {
        if (IsBelowFolder(path, folder) && !FolderReadable(folder)) {
            folderUnavailable(folder);
            return true;
        }
    }
    return false;
}

void BackupEngine::forgetReturn(const std::string& folder) {
    std::unique_ptr<FolderReturn> ended;
    std::lock_guard lock(returnsMutex_);
    if (const auto found = returns_.find(folder); found != returns_.end()) {
        ended = std::move(found->second);
        returns_.erase(found);
    }
}

void BackupEngine::watchAccountFolders() {
    for (const std::string& folder : folders_.forUser(userName())) StartWatching(folder);
}

bool BackupEngine::waitForChanges(std::chrono::milliseconds timeout) {
    return changeJobs_.waitUntilDone(timeout);
}

void BackupEngine::rowChanging(const std::string& pathMd5) {
    std::lock_guard lock(uploadingMutex_);
    if (pathMd5 == uploadingMd5_) uploadingChanged_ = true;
}

// A worker on its way out is asked to look again (startUpload), so a row made pending
// at the end of a pass is not left behind.
void BackupEngine::wakeUpload() {
    if (uploadRunning_) {
        {
            std::lock_guard lock(writeMutex_);  // as in refreshRemaining
            std::int64_t pending = 0;
            BackupCountPending(backupDb(), userName(), pending);
            remainingCount_ = pending;
        }
        observer_.post(BackupCommand::UpdateRemaining);
    }
    startUpload();
}

void BackupEngine::changesDropped() {
    startScan();
}

std::string BackupEngine::currentFile() const {
    std::lock_guard lock(currentFileMutex_);
    return currentFile_;
}

bool BackupEngine::sleepFor(std::stop_token& stop, std::chrono::milliseconds duration) {
    if (duration.count() > 0) {
        std::unique_lock lock(wakeMutex_);
        wake_.wait_for(lock, stop, duration, [] { return false; });
    }
    return !stop.stop_requested();
}

bool BackupEngine::waitWhilePaused(std::stop_token& stop, std::chrono::milliseconds poll) {
    std::unique_lock lock(wakeMutex_);
    while (paused_ && !stop.stop_requested())
        wake_.wait_for(lock, stop, poll, [this] { return !paused_; });
    return !stop.stop_requested();
}

}  // namespace zorvane
