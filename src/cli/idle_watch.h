#pragma once

// Tells a waiting loop when neither worker of the engine runs, through a descriptor it can
// wait on beside others.

#include <stop_token>
#include <thread>

#include "backup/backup_engine.h"
#include "foundation/unique_fd.h"

namespace zorvane::cli {

class IdleWatch {
public:
    explicit IdleWatch(BackupEngine& engine);
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    // Readable once the engine was seen idle (an eventfd).
    int fd() const { return idle_.get(); }
    // The workers started again since (a folder change): watch for the next idle.
    void rearm();

private:
    void watch(std::stop_token stop);

    BackupEngine& engine_;
    UniqueFd idle_;
    std::jthread thread_;
};

}  // namespace zorvane::cli
