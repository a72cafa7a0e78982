#pragma once

// The frame both folder choosers share: a title, the check tree, a status line under it
// and "确定" / "取消". While it loads, the tree and both buttons are disabled and the
// window can't be closed; a chooser calls setLoading(false) once its tree is ready.

#include <QTreeView>

#include "ui/chooser/check_tree_model.h"
#include "ui/chooser/job_queue.h"
#include "ui/skin/skinned_window.h"

class QLabel;
class QPushButton;

namespace zorvane::ui {

class CheckTreeWindow : public SkinnedWindow {
    Q_OBJECT
public:
    CheckTreeWindow(const QString& title, CheckTreeModel::Lister lister, QWidget* parent);

    bool loading() const { return loading_; }

protected:
    void setLoading(bool loading);
    // "" hides the line.
    void setStatus(const QString& text);
    // Called by "确定" once loading is over.
    virtual void confirm() = 0;
    void closeEvent(QCloseEvent* event) override;

    JobQueue& jobs() { return jobs_; }
    CheckTreeModel& model() { return *model_; }
    QTreeView& view() { return *view_; }

private:
    QTreeView* view_;
    QLabel* status_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool loading_ = true;
    // Its worker ends with the members, before the model (a child object) goes.
    JobQueue jobs_;
    CheckTreeModel* model_;
};

}  // namespace zorvane::ui
