#pragma once

// What `zorvane-cli backup` does for the other programs of its user: it reports its
// engine, pauses and continues it, and changes the backup folders through it. Runs on the
// thread that owns the engine and the application state.

#include "app/backup_folders.h"
#include "app/engine_service.h"
#include "backup/backup_engine.h"
#include "cli/backup_printer.h"
#include "cli/cli_context.h"

namespace zorvane::cli {

class BackupOwner final : public EngineOwner {
public:
    BackupOwner(Context& context, BackupEngine& engine, BackupFolders& folders,
                const BackupPrinter& printer)
        : context_(context), engine_(engine), folders_(folders), printer_(printer) {}

    std::string handle(EngineRequest request, const std::string& payload) override;

private:
    std::string changeFolder(bool adding, const std::string& payload);

    Context& context_;
    BackupEngine& engine_;
    BackupFolders& folders_;
    const BackupPrinter& printer_;
};

}  // namespace zorvane::cli
