#pragma once

// What the program that runs the backup engine does for the other programs of its user
// (engine_protocol.h): it reports its engine, pauses and continues it, and changes the
// backup folders through it. Runs on the thread that owns the engine.

#include <functional>
#include <string>
#include <utility>

#include "app/backup_folders.h"
#include "app/engine_service.h"
#include "backup/backup_engine.h"

namespace zorvane {

class BackupOwner final : public EngineOwner {
public:
    // `userName` is the engine's account; `task` gives the page's task line as it stands.
    BackupOwner(BackupEngine& engine, BackupFolders& folders, std::string userName,
                std::string backupDb, std::function<std::string()> task)
        : engine_(engine),
          folders_(folders),
          userName_(std::move(userName)),
          backupDb_(std::move(backupDb)),
          task_(std::move(task)) {}

    std::string handle(EngineRequest request, const std::string& payload) override;

private:
    std::string changeFolder(bool adding, const std::string& payload);

    BackupEngine& engine_;
    BackupFolders& folders_;
    const std::string userName_;
    const std::string backupDb_;
    const std::function<std::string()> task_;
};

}  // namespace zorvane
