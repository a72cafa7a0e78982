#pragma once

// "泽瓦管家-升级": the check for a newer program, its offer and the installer's download,
// as the update controller steps through them. Any way of closing abandons the running
// check or download; what it finds later is dropped. Ends accepted once the installer
// was started, rejected otherwise.

#include "app/app_state.h"
#include "foundation/settings_file.h"
#include "ui/skin/skinned_window.h"
#include "ui/update/update_relay.h"
#include "update/update_flow.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zorvane::ui {

class TransferAnimation;

class UpdateDialog : public SkinnedWindow {
    Q_OBJECT
public:
    UpdateDialog(const AppState& app, const Settings& settings, QWidget* parent = nullptr);
    ~UpdateDialog() override;

    // Shows itself centred and starts the check.
    void start();

    void done(int result) override;

private:
    void apply(const UpdateView& view);

    QLabel* status_;
    QLabel* versionLine_;
    TransferAnimation* animation_;
    QPlainTextEdit* notes_;
    QLabel* picture_;
    QLabel* result_;
    QPushButton* cancel_;
    QPushButton* close_;
    QPushButton* install_;
    bool closed_ = false;
    UpdateRelay relay_;
    UpdateController controller_;  // after the relay it reports to
};

}  // namespace zorvane::ui
