#pragma once

// The desktop program from its start to its end. Before the application is made:
//
//   Starting ─ another instance answers ─> it takes over (brought forward / hand-over) ─> Ended
//      │ first: the update check and the environment start on workers, beside the
//      │ application's own set-up
//      v
// then on the UI thread:
//
//   CheckingUpdate (the environment read: no usable address ─>
//      │            "请检查您的网络，电脑是否联网！" ─> Ended)
//      │ newer version ─> Updating: update dialog ─ closed ─> Ended
//      │ none, no answer, or none within 5 s
//      v
//   LoggingIn ─ Cancel ─> Ended
//      │ OK            ^
//      v               │ OK (logged out: the next login does not log in by itself)
//   InMainWindow ──────┘
//      │ Cancel (exit)
//      v
//   Ended: the event loop returns the exit code
//
// While it runs, a later start of the program reaches it through the instance socket
// (InstanceHost): it answers which window is up, brings it forward or takes the hand-over.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/session.h"
#include "app/single_instance.h"
#include "app/start_up.h"
#include "foundation/retirement.h"
#include "foundation/settings_file.h"

namespace zorvane::ui {

class LoginDialog;
class MainWindow;

enum class ProgramStep { Starting, CheckingUpdate, Updating, LoggingIn, InMainWindow, Ended };

class DesktopProgram : public QObject, public InstanceHost {
    Q_OBJECT
public:
    DesktopProgram(const Settings& settings, CommandLine commandLine);
    ~DesktopProgram() override;

    // Before the application: hands the start over to a running instance, else starts the
    // update check and the reading of the environment.
    void prepare();
    // With the application: the steps up to the first window. false when the program ends
    // before any (the exit code is then `exitCode()`); otherwise the event loop ends it
    // with that code.
    bool begin();
    int exitCode() const { return exitCode_; }
    // Ends the program from wherever it stands (an interrupt from the system).
    void quit();
    // After the event loop: closes what is still open and waits, at most `patience`, for
    // the backup engine to end. false when it still waits on a box that does not answer.
    bool closeWindows(std::chrono::milliseconds patience);
    ProgramStep step() const { return step_; }

    // InstanceHost: called on the listener's thread.
    ShownWindow shownWindow() override { return shown_.load(); }
    void bringToFront(ShownWindow window) override;
    void handOver(const std::string& payload) override;

private:
    void checkForUpdate();
    void updateChecked(bool newerVersion);
    // The update answer reaches updateChecked on the UI thread from now on, or the login
    // comes after the patience.
    void expectUpdateAnswer();
    void showLogin();
    void loginFinished(int result);
    void showMainWindow();
    void mainWindowFinished(int result);
    void end(int code);

    const Settings& settings_;
    // The login publishes it and the main windows' engines renew it: declared before the
    // retirement, it outlives the engines that end there.
    SessionHolder session_;
    // The main windows' engines end here, after everything else went.
    Retirement retirement_;
    AppState app_;
    ProgramStep step_ = ProgramStep::Starting;
    int exitCode_ = 0;
    std::atomic<ShownWindow> shown_{ShownWindow::None};
    std::unique_ptr<InstanceListener> listener_;
    QPointer<LoginDialog> login_;
    QPointer<MainWindow> mainWindow_;
    QPointer<QDialog> update_;
    // Found before the UI thread takes it, told to it once it is ready: an answer that
    // comes before the application exists waits here. Locking is taken care of here.
    struct UpdateAnswer {
        std::mutex lock;
        bool uiReady = false;
        std::optional<bool> newer;
    };
    UpdateAnswer updateAnswer_;
    std::string instanceFolder_;
    bool loginFirstMessageDue_ = false;
    StartUpResult environment_ = StartUpResult::Ready;
    std::jthread environmentReader_;
    std::jthread updateCheck_;
};

}  // namespace zorvane::ui
