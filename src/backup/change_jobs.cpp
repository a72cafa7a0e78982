#include "backup/change_jobs.h"

#include "backup/collect_folder.h"
#include "foundation/backup_store.h"
#include "foundation/digest.h"

namespace zorvane {
namespace {

// A burst (an unpacked archive) counts the pending rows at most this often.
constexpr auto kWakeInterval = std::chrono::milliseconds(500);

bool IsFolder(const BackupRecord& record) {
    return record.createTime == 0 && record.modifyTime == 0;
}

bool SameJob(const ChangeJob& a, const ChangeJob& b) {
    return a.kind == b.kind && a.path == b.path && a.newPath == b.newPath;
}

}  // namespace

ChangeJobs::ChangeJobs(std::string userName, std::string backupDb, ChangeJobSink& sink,
                       std::chrono::milliseconds retryPause)
    : userName_(std::move(userName)),
      backupDb_(std::move(backupDb)),
      sink_(sink),
      retryPause_(retryPause) {
    worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

ChangeJobs::~ChangeJobs() {
    stop();
}

void ChangeJobs::stop() {
    worker_.request_stop();
    if (worker_.joinable()) worker_.join();
}

// An editor's save raises the same change several times in a row: one job does.
void ChangeJobs::push(ChangeJob job) {
    {
        std::lock_guard lock(mutex_);
        if (!queue_.empty() && SameJob(queue_.back(), job)) return;
        if (queue_.size() >= kMaxQueued) {
            dropped_ = true;
            return;
        }
        queue_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void ChangeJobs::changesLost() {
    {
        std::lock_guard lock(mutex_);
        dropped_ = true;
    }
    changed_.notify_all();
}

bool ChangeJobs::waitUntilDone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return queue_.empty() && !busy_; });
}

void ChangeJobs::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (dropped_) {
            dropped_ = false;
            lock.unlock();
            sink_.changesDropped();
            lock.lock();
            continue;
        }
        if (queue_.empty()) {
            changed_.wait(lock, stop, [this] { return !queue_.empty() || dropped_; });
            continue;
        }
        ChangeJob job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        perform(stop, job);
        lock.lock();
        busy_ = false;
        const bool empty = queue_.empty();
        lock.unlock();
        wake(empty);
        lock.lock();
        changed_.notify_all();
    }
}

void ChangeJobs::wake(bool queueEmpty) {
    const auto now = std::chrono::steady_clock::now();
    if (!queueEmpty && now - lastWake_ < kWakeInterval) return;
    lastWake_ = now;
    sink_.wakeUpload();
}

template <class Write>
bool ChangeJobs::untilTaken(std::stop_token& stop, Write write) {
    while (!write()) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, stop, retryPause_, [] { return false; });
        if (stop.stop_requested()) return false;
    }
    return true;
}

void ChangeJobs::perform(std::stop_token& stop, const ChangeJob& job) {
    switch (job.kind) {
        case ChangeKind::Added:
            added(stop, job.path);
            break;
        case ChangeKind::Modified:
            modified(stop, job.path);
            break;
        case ChangeKind::NameChanged:
            renamed(stop, job.path, job.newPath);
            break;
    }
}

void ChangeJobs::added(std::stop_token& stop, const std::string& path) {
    BackupRecord record;
    if (!RecordOfPath(path, userName_, record)) return;
    untilTaken(stop, [&] { return BackupInsertIfAbsent(backupDb_, record); });
}

// The times are not compared: every modification sends the file again.
void ChangeJobs::modified(std::stop_token& stop, const std::string& path) {
    BackupRecord record;
    if (!RecordOfPath(path, userName_, record) || IsFolder(record)) return;
    sink_.rowChanging(record.pathMd5);
    untilTaken(stop, [&] {
        return BackupUpdateTimes(backupDb_, record.account, record.pathMd5, record.createTime,
                                 record.modifyTime, kSuccessPending);
    });
}

// Nothing is moved or deleted on the box: the item is sent again under its new name,
// and what was uploaded under the old one stays.
void ChangeJobs::renamed(std::stop_token& stop, const std::string& oldPath,
                         const std::string& newPath) {
    BackupRecord record;
    if (!RecordOfPath(newPath, userName_, record)) return;
    const std::string db = backupDb_;
    if (IsFolder(record)) {
        BackupBatch batch;
        CollectFolder(newPath, record.account, batch);
        if (batch.empty()) return;
        // The new paths' rows are brought up to date rather than inserted again: a
        // folder given back its old name already has uploaded rows there.
        if (!untilTaken(stop, [&] { return BackupDeleteUnderFolder(db, record.account, oldPath); }))
            return;
        untilTaken(stop, [&] { return BackupSyncBatch(db, batch); });
        return;
    }
    // Editors save by writing a new file and renaming it over the old one: the old
    // name's row is the one to send again then, and an untracked old name (a file
    // made and renamed before its row was written) leaves the new name to be added.
    if (BackupExists(db, record.account, record.pathMd5)) {
        sink_.rowChanging(record.pathMd5);
        untilTaken(stop, [&] {
            return BackupUpdateTimes(db, record.account, record.pathMd5, record.createTime,
                                     record.modifyTime, kSuccessPending);
        });
        return;
    }
    if (!untilTaken(stop, [&] {
            return BackupMovePath(db, record.account, PathMd5(oldPath), record.fileFullPath,
                                  record.pathMd5, record.createTime, record.modifyTime);
        }))
        return;
    untilTaken(stop, [&] { return BackupInsertIfAbsent(db, record); });
}

}  // namespace zorvane
