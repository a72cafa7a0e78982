#pragma once

// What a change in a watched folder does to backuplist.db. The watcher's thread only
// queues a job; one worker runs them in arrival order, so changes to one path keep
// their order and a burst of thousands of changes costs no thread each. A database
// that refuses a job is asked again every `retryPause` until it takes it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace zorvane {

enum class ChangeKind { Added, Modified, NameChanged };

struct ChangeJob {
    ChangeKind kind;
    std::string path;
    std::string newPath;  // of a name change
};

// What the jobs tell the engine.
class ChangeJobSink {
public:
    virtual ~ChangeJobSink() = default;
    // Called before a row is set pending again: it may be on its way to the box now.
    virtual void rowChanging(const std::string& pathMd5) = 0;
    virtual void wakeUpload() = 0;
    // Changes went unrecorded (this queue or the system's was full): a full scan must find
    // them.
    virtual void changesDropped() = 0;
};

class ChangeJobs {
public:
    static constexpr std::size_t kMaxQueued = 65536;

    ChangeJobs(std::string userName, std::string backupDb, ChangeJobSink& sink,
               std::chrono::milliseconds retryPause);
    // Jobs still queued are dropped: the scan at the next start finds their changes.
    ~ChangeJobs();
    ChangeJobs(const ChangeJobs&) = delete;
    ChangeJobs& operator=(const ChangeJobs&) = delete;

    // Never blocks.
    void push(ChangeJob job);
    // The watcher lost changes: the sink hears of it before the next job runs.
    void changesLost();
    void stop();
    // Until every queued job ran; false when `timeout` passed first.
    bool waitUntilDone(std::chrono::milliseconds timeout);

private:
    void run(std::stop_token stop);
    void perform(std::stop_token& stop, const ChangeJob& job);
    void added(std::stop_token& stop, const std::string& path);
    void modified(std::stop_token& stop, const std::string& path);
    void renamed(std::stop_token& stop, const std::string& oldPath, const std::string& newPath);
    template <class Write>
    bool untilTaken(std::stop_token& stop, Write write);
    void wake(bool queueEmpty);

    const std::string userName_;
    const std::string backupDb_;
    ChangeJobSink& sink_;
    const std::chrono::milliseconds retryPause_;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<ChangeJob> queue_;
    bool busy_ = false;
    bool dropped_ = false;
    std::chrono::steady_clock::time_point lastWake_;
    std::jthread worker_;
};

}  // namespace zorvane
