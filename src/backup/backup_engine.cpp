#include "backup/backup_engine.h"

#include <strings.h>

#include <algorithm>

#include "app/preferences.h"
#include "backup/change_handler.h"
#include "foundation/backup_store.h"

namespace zorvane {

BackupTiming BackupTiming::FromSettings(const Settings& settings) {
    BackupTiming timing;
    timing.scanPause = std::chrono::milliseconds(std::max(0, settings.scanPauseMs));
    timing.uploadPause = std::chrono::milliseconds(std::max(0, settings.uploadPauseMs));
    return timing;
}

std::chrono::milliseconds BoxRetryWait(int look, std::chrono::milliseconds first,
                                       std::chrono::milliseconds longest) {
    std::chrono::milliseconds wait = std::min(first, longest);
    for (int i = 0; i < look && wait < longest; ++i) wait = std::min(wait * 2, longest);
    return wait;
}

BackupEngine::BackupEngine(AppState& app, const Settings& settings, BackupObserver& observer,
                           BackupTiming timing, LargeFileSizes sizes)
    : app_(app),
      settings_(settings),
      observer_(observer),
      timing_(timing),
      sizes_(sizes),
      changeJobs_(app, *this, timing.changeRetry) {}

// Changes stop arriving first, then the scan: until then either may start an upload.
BackupEngine::~BackupEngine() {
    watcher_.UnwatchAll();
    changeJobs_.stop();
    ending_ = true;
    scanThread_.request_stop();
    uploadThread_.request_stop();
    wake_.notify_all();
    if (scanThread_.joinable()) scanThread_.join();
    if (uploadThread_.joinable()) uploadThread_.join();
}

void BackupEngine::start() {
    startScan();
    startUpload();
    watchAccountFolders();
}

// A scan asked for while one runs follows it: the running one may have passed the
// changes it is wanted for.
void BackupEngine::startScan() {
    std::lock_guard lock(workersMutex_);
    if (ending_) return;
    if (scanRunning_) {
        scanAgain_ = true;
        return;
    }
    if (scanThread_.joinable()) scanThread_.join();
    scanRunning_ = true;
    scanAgain_ = false;
    scanThread_ = std::jthread([this](std::stop_token stop) {
        runWorker(stop, &BackupEngine::scanWorker, scanAgain_, scanRunning_);
    });
}

// A worker that found no pending rows may still be on its way out when new rows
// arrive: it is asked to look once more instead of being left to end.
void BackupEngine::startUpload() {
    std::lock_guard lock(workersMutex_);
    if (ending_) return;
    if (uploadRunning_) {
        uploadAgain_ = true;
        return;
    }
    if (uploadThread_.joinable()) uploadThread_.join();
    uploadRunning_ = true;
    uploadAgain_ = false;
    uploadThread_ = std::jthread([this](std::stop_token stop) {
        runWorker(stop, &BackupEngine::uploadWorker, uploadAgain_, uploadRunning_);
    });
}

// A worker ends in the same step in which it finds itself not asked again, so that a
// request made meanwhile either starts a new worker or is seen by this one.
void BackupEngine::runWorker(std::stop_token stop, void (BackupEngine::*work)(std::stop_token),
                             bool& again, std::atomic<bool>& running) {
    for (;;) {
        (this->*work)(stop);
        std::lock_guard lock(workersMutex_);
        if (!again || stop.stop_requested()) {
            running = false;
            break;
        }
        again = false;
    }
    std::lock_guard wakeLock(wakeMutex_);
    wake_.notify_all();
}

// The scan checks its stop token between entries and never inside a batch write.
void BackupEngine::stopScan() {
    scanThread_.request_stop();
    wake_.notify_all();
    if (scanThread_.joinable()) scanThread_.join();
}

void BackupEngine::applyFolderChoice(std::set<std::string> removed, std::set<std::string> added) {
    stopScan();
    SaveSettings(app_, settings_);
    {
        std::lock_guard lock(removedLock_);
        removedFolders_ = removed;
    }
    {
        std::lock_guard lock(addedLock_);
        addedFolders_ = std::move(added);
    }
    // The scan is stopped, so nothing else starts an upload meanwhile.
    uploadThread_.request_stop();
    wake_.notify_all();
    if (uploadThread_.joinable()) uploadThread_.join();
    remainingCount_ = 0;
    uploaderWriting_ = false;
    scannerWriting_ = false;
    uploadActive_ = false;
    backupRunning_ = false;
    for (const std::string& folder : removed) StopWatching(folder);
    startUpload();
    watchAccountFolders();
    startScan();
}

void BackupEngine::pause() {
    paused_ = true;
}

void BackupEngine::resume() {
    std::lock_guard lock(wakeMutex_);
    paused_ = false;
    wake_.notify_all();
}

bool BackupEngine::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(wakeMutex_);
    return wake_.wait_for(lock, timeout, [this] { return !scanRunning_ && !uploadRunning_; });
}

void BackupEngine::StartWatching(const std::string& folder) {
    if (watcher_.IsWatched(folder)) watcher_.UnwatchFolder(folder);
    watcher_.WatchFolder(folder, kBackupNotifyFilter,
                         std::make_shared<CDirectoryChangeHandler_ListBox>(changeJobs_, observer_));
}

void BackupEngine::StopWatching(const std::string& folder) {
    if (watcher_.IsWatched(folder)) watcher_.UnwatchFolder(folder);
}

void BackupEngine::watchAccountFolders() {
    const BackupFolderList folders = app_.backupFolders;
    for (const auto& [user, folder] : folders)
        if (strcasecmp(user.c_str(), app_.userName.c_str()) == 0) StartWatching(folder);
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
        std::int64_t pending = 0;
        BackupCountPending(backupDb(), app_.userName, pending);
        remainingCount_ = pending;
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
