#pragma once

// The permanent-storage chooser "选择永久存储目录": the folders of the box's share as a check
// tree, the ones the box keeps in permanent storage ticked. The share and the permanent
// folders are fetched on a worker while the window shows "正在从vu获取数据，请稍等..." and
// can't be closed; a failed share listing leaves the tree empty under
// "获取数据失败，请重试！". "确定" hands the folders before and after to the sink.

#include "backup/folder_list_fetch.h"
#include "backup/folder_lists.h"
#include "ui/chooser/check_tree_window.h"

namespace zorvane::ui {

inline constexpr char kPermanentChooserTitle[] = "选择永久存储目录";

// Told once, on the UI thread, before the dialog ends accepted.
class PermanentChoiceSink {
public:
    virtual ~PermanentChoiceSink() = default;
    virtual void permanentFoldersChosen(PermanentFolderSet before, PermanentFolderSet after) = 0;
};

class PermanentFolderDialog : public CheckTreeWindow {
    Q_OBJECT
public:
    PermanentFolderDialog(const BoxFolderAccess& access, PermanentChoiceSink& sink,
                          QWidget* parent = nullptr);

private:
    void confirm() override;
    void loaded(int result, const std::set<std::string>& share, const PermanentFolderSet& kept);

    PermanentChoiceSink& sink_;
    PermanentFolderSet before_;
};

}  // namespace zorvane::ui
