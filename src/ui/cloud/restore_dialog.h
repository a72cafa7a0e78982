#pragma once

// The restore dialog: the account's password typed again confirms a restore from the
// cloud to the box, sent as a work order to the cloud. Enter or "确定" submits (once: the
// button stays off while the order is on its way); the dialog then ends accepted with the
// order's result. "X" ends it rejected and drops a running order's result.

#include "app/app_state.h"
#include "backup/restore_order.h"
#include "foundation/settings_file.h"
#include "ui/skin/skinned_window.h"

class QLineEdit;

namespace zorvane::ui {

class HoverButton;

class RestoreDialog : public SkinnedWindow, private RestoreOrderObserver {
    Q_OBJECT
public:
    RestoreDialog(const AppState& app, const Settings& settings, QWidget* parent = nullptr);

    // After an accepted end: what the cloud made of the order (RestoreOrderText() gives
    // the restore line's text).
    const RestoreOrderResult& orderResult() const { return result_; }

private:
    void build();
    void submit();
    void cancel();

    // RestoreOrderObserver, called on the submission's worker.
    void confirmEnabled(bool enabled) override;
    void finished(const RestoreOrderResult& result) override;

    QLineEdit* password_ = nullptr;
    HoverButton* confirm_ = nullptr;
    RestoreOrderResult result_;
    bool cancelled_ = false;
    // Last: its worker ends before anything it reports to.
    RestoreOrderController order_;
};

}  // namespace zorvane::ui
