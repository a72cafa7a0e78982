#pragma once

// The local backup-folder chooser "选择自动备份目录": the home folder and the local disks as a
// check tree, the account's backup folders ticked. "确定" makes the ticked folders the
// account's list and hands what changed to the sink (the backup page, which passes it to
// its engine); "取消" and closing change nothing.

#include "app/app_state.h"
#include "app/backup_folders.h"
#include "ui/chooser/check_tree_window.h"

namespace zorvane::ui {

inline constexpr char kFolderChooserTitle[] = "选择自动备份目录";

// Told once, on the UI thread, before the dialog ends accepted.
class FolderChoiceSink {
public:
    virtual ~FolderChoiceSink() = default;
    virtual void folderChoiceMade(FolderChoice choice) = 0;
};

class FolderChooserDialog : public CheckTreeWindow {
    Q_OBJECT
public:
    // Reads `app.userName` and `app.homeFolder`; `folders` is written on "确定".
    FolderChooserDialog(BackupFolders& folders, const AppState& app, FolderChoiceSink& sink,
                        QWidget* parent = nullptr);

private:
    void confirm() override;

    BackupFolders& folders_;
    const std::string user_;
    FolderChoiceSink& sink_;
};

}  // namespace zorvane::ui
