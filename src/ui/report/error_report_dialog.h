#pragma once

// The error report window: the failed files of the account, each with why it failed and
// what can be done, to retry, ignore or show in the file manager, one by one or all at
// once. The database is read and written off the user-interface thread: the report loads
// after the window shows, and "X" closes it once the last click reached the database.

#include <functional>
#include <memory>
#include <thread>

#include "app/app_state.h"
#include "ui/report/row_action.h"
#include "ui/skin/skinned_window.h"

class QTableView;

namespace zorvane {
class ErrorReport;
}

namespace zorvane::ui {

class ErrorReportModel;
class HoverButton;
class RowActions;

class ErrorReportDialog : public SkinnedWindow {
    Q_OBJECT
public:
    // Told once, on the user-interface thread, when the window closed through "X": whether
    // rows wait for upload now (the opener then starts the upload unless it runs).
    using ReportClosed = std::function<void(bool changed)>;

    ErrorReportDialog(const AppState& app, ReportClosed closed, QWidget* parent = nullptr);
    ~ErrorReportDialog() override;

private:
    void build();
    void loaded(std::shared_ptr<ErrorReport> report);
    void act(int row, RowAction action);
    void locate(const QString& path);
    void askClose();
    void startClosing();
    void closedWith(bool changed);
    void setBusy(bool busy);

    const std::string backupDb_;
    const std::string account_;
    ReportClosed closed_;
    bool closeAsked_ = false;

    ErrorReportModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    RowActions* rowActions_ = nullptr;
    HoverButton* retryAll_ = nullptr;
    HoverButton* ignoreAll_ = nullptr;

    std::shared_ptr<ErrorReport> report_;
    bool locating_ = false;
    // Last: they end before the report and the window they report to.
    std::jthread loader_;
    std::jthread closer_;
    std::jthread locator_;
};

}  // namespace zorvane::ui
