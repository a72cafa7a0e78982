#include "ui/app/desktop_program.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

#include "foundation/super_log.h"
#include "ui/login/login_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/skin/message_box.h"
#include "ui/text.h"
#include "ui/ui_thread.h"
#include "ui/update/update_launch.h"
#include "update/update_transfer.h"

namespace zorvane::ui {
namespace {

constexpr std::chrono::seconds kUpdateCheckPatience{5};

}  // namespace

DesktopProgram::DesktopProgram(const Settings& settings, CommandLine commandLine)
    : settings_(settings) {
    app_.startedByAutorun = commandLine.startedByAutorun;
    app_.menuxetPending = commandLine.menuxetPending;
    app_.menuxetArgument = std::move(commandLine.menuxetArgument);
}

// The windows go first: their workers end as they are destroyed, before the state they use.
DesktopProgram::~DesktopProgram() {
    closeWindows(std::chrono::milliseconds::zero());
    listener_.reset();
}

bool DesktopProgram::closeWindows(std::chrono::milliseconds patience) {
    updateCheck_ = {};
    delete update_.data();
    delete login_.data();
    delete mainWindow_.data();
    return retirement_.waitUntilEmpty(patience);
}

void DesktopProgram::prepare() {
    instanceFolder_ = InstanceFolder();
    const CommandLine commandLine{app_.startedByAutorun, app_.menuxetPending, app_.menuxetArgument};
    switch (ContactRunningInstance(instanceFolder_, commandLine)) {
        case SecondStart::LoginShown:
            loginFirstMessageDue_ = app_.menuxetPending;
            [[fallthrough]];
        case SecondStart::BroughtForward:
        case SecondStart::HandedOver:
            step_ = ProgramStep::Ended;
            return;
        case SecondStart::NotRunning:
        case SecondStart::NoWindow:
            break;
    }
    // The update check needs only the settings: it runs while the environment is read (the
    // data folder an installer goes into is known before any answer is shown).
    checkForUpdate();
    environmentReader_ = std::jthread([this, commandLine] {
        environment_ = PrepareEnvironment(app_, settings_, commandLine, WithoutNetwork::Stop);
    });
}

bool DesktopProgram::begin() {
    if (step_ == ProgramStep::Ended) {
        if (loginFirstMessageDue_) ShowMessage(nullptr, Q(kLoginFirstMessage));
        return false;
    }
    // Another program of this user (zorvane-cli) may hold the socket: then nobody is
    // brought forward by a later start, which starts a window of its own.
    listener_ = InstanceListener::Start(instanceFolder_, *this);
    // What the windows read of the environment is there from now on.
    environmentReader_.join();
    if (environment_ == StartUpResult::NoNetwork) {
        updateCheck_ = {};
        ShowMessage(nullptr, Q(kNoNetworkMessage));
        step_ = ProgramStep::Ended;
        exitCode_ = 1;
        return false;
    }
    expectUpdateAnswer();
    return true;
}

void DesktopProgram::checkForUpdate() {
    step_ = ProgramStep::CheckingUpdate;
    updateCheck_ = std::jthread([this](std::stop_token stop) {
        const bool newer = StartUpUpdateOffered(settings_, kProgramVersion, stop);
        if (stop.stop_requested()) return;
        std::lock_guard lock(updateAnswer_.lock);
        updateAnswer_.newer = newer;
        if (updateAnswer_.uiReady) OnUiThread(this, [this, newer] { updateChecked(newer); });
    });
}

void DesktopProgram::expectUpdateAnswer() {
    {
        std::lock_guard lock(updateAnswer_.lock);
        updateAnswer_.uiReady = true;
        if (const std::optional<bool> newer = updateAnswer_.newer)
            OnUiThread(this, [this, newer = *newer] { updateChecked(newer); });
    }
    // A cloud that does not answer must not keep the user from the login for long.
    QTimer::singleShot(kUpdateCheckPatience, this, [this] {
        if (step_ != ProgramStep::CheckingUpdate) return;
        SuperLogWrite(1, "启动时检测更新无响应，继续登录");
        updateCheck_.request_stop();
        showLogin();
    });
}

void DesktopProgram::updateChecked(bool newerVersion) {
    if (step_ != ProgramStep::CheckingUpdate) return;
    if (!newerVersion) {
        showLogin();
        return;
    }
    // Offered at start, the update replaces the session: whatever the user does in the
    // dialog, the program ends when it closes.
    step_ = ProgramStep::Updating;
    update_ = OpenUpdateDialog(app_, settings_, nullptr);
    connect(update_, &QDialog::finished, this, [this] { end(0); });
    connect(update_, &QObject::destroyed, this, [this] { end(0); });
}

void DesktopProgram::showLogin() {
    step_ = ProgramStep::LoggingIn;
    login_ = new LoginDialog(app_, session_, settings_);
    connect(login_, &QDialog::finished, this, &DesktopProgram::loginFinished);
    shown_ = ShownWindow::Login;
    login_->start();
}

void DesktopProgram::loginFinished(int result) {
    login_->deleteLater();
    if (result != QDialog::Accepted) {
        end(0);
        return;
    }
    app_.logoutRequested = false;
    showMainWindow();
}

void DesktopProgram::showMainWindow() {
    step_ = ProgramStep::InMainWindow;
    mainWindow_ = new MainWindow(app_, session_, settings_, {listener_.get(), &retirement_});
    connect(mainWindow_, &QDialog::finished, this, &DesktopProgram::mainWindowFinished);
    shown_ = ShownWindow::Main;
    mainWindow_->start();
}

void DesktopProgram::mainWindowFinished(int result) {
    mainWindow_->deleteLater();
    if (result == QDialog::Accepted)
        showLogin();  // logged out
    else
        end(0);
}

void DesktopProgram::end(int code) {
    if (step_ == ProgramStep::Ended) return;
    step_ = ProgramStep::Ended;
    shown_ = ShownWindow::None;
    exitCode_ = code;
    SuperLogWrite(1, "程序退出");
    QCoreApplication::exit(code);
}

void DesktopProgram::quit() {
    SuperLogWrite(1, "收到结束信号");
    end(0);
}

void DesktopProgram::bringToFront(ShownWindow window) {
    OnUiThread(this, [this, window] {
        if (window == ShownWindow::Login && login_) login_->showByUser();
        if (window == ShownWindow::Main && mainWindow_) mainWindow_->showByUser();
    });
}

void DesktopProgram::handOver(const std::string& payload) {
    OnUiThread(this, [this, payload] {
        if (mainWindow_) mainWindow_->takeHandOver(payload);
    });
}

}  // namespace zorvane::ui
