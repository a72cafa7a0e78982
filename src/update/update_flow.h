#pragma once

// Everything the update dialog does apart from drawing: the check, the offer, the
// download, the checks the installer must pass and its start.
//
//   check ─> old "ZorvaneSetup*" deleted ─> Checking ──no descriptor──> Failed
//                                              │ not newer ──> UpToDate
//                                              v newer
//                                           Offered
//                                              │ install
//                                              v
//   Downloading: installer ──download fails──> Failed
//                                              │
//                MD5, signature ──any check fails──> Refused, installer deleted
//                                              │ all pass
//                                              v
//                                           xdg-open ──fails──> Failed
//                                              v
//                                           InstallerStarted
//
//   close, from any step: a running worker is stopped and whatever it finds is dropped.

#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_state.h"
#include "foundation/settings_file.h"
#include "update/update_descriptor.h"

namespace zorvane {

inline constexpr char kUpdateTitle[] = "泽瓦管家-升级";
inline constexpr char kUpdateCheckingText[] = "正在获取新版本信息...";
inline constexpr char kUpdateFailedText[] = "网络未连接或繁忙，升级未完成，请稍后再试。";
inline constexpr char kUpdateRefusedText[] = "安装文件未通过校验，升级未完成，请稍后再试。";
inline constexpr char kUpdateUpToDateText[] = "当前程序已是最新版本，无需更新。";
inline constexpr char kUpdateOfferedText[] = "发现新版本可以升级 :";
inline constexpr char kUpdateCurrentVersion[] = "当前版本 : ";
inline constexpr char kUpdateDownloadingText[] = "正在下载安装文件，请耐心等待...";

enum class UpdateStep {
    Idle,
    Checking,
    Failed,
    Refused,
    UpToDate,
    Offered,
    Downloading,
    InstallerStarted
};

// What the dialog shows in a step. Checking and Downloading show `line` as the status
// beside the animation and "取消"; Failed, Refused and UpToDate show it as the result with
// its picture and "关闭"; Offered shows it as the status with `versionLine`, the release
// notes and "立即升级"; InstallerStarted closes the dialog.
struct UpdateView {
    UpdateStep step = UpdateStep::Idle;
    std::string line;
    std::string versionLine;
    std::string releaseNotes;
};

// The dialog's side. Called on the controller's worker thread, or on the caller's for
// the steps its own calls enter; never after `close`. Must not call the controller.
class UpdateObserver {
public:
    virtual ~UpdateObserver() = default;
    virtual void show(const UpdateView& view) = 0;
};

class UpdateController {
public:
    UpdateController(const AppState& app, const Settings& settings, UpdateObserver& observer,
                     std::string programVersion = kProgramVersion);
    ~UpdateController();
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // The dialog opens: clears old installers away and checks.
    void check();
    // "立即升级": only while an update is offered.
    void install();
    // "X", "取消", "关闭": a running worker is abandoned and its result dropped.
    void close();
    // Until the running worker has finished (for front ends without a dialog).
    void wait();

    UpdateStep step() const;

private:
    void runCheck(std::stop_token stop, unsigned generation);
    void runInstall(std::stop_token stop, unsigned generation, UpdateDescriptor offer);
    UpdateView viewOf(UpdateStep step, const UpdateDescriptor& offer) const;
    // Enters `step` unless the dialog has moved on since `generation` began.
    void enter(unsigned generation, UpdateStep step, const UpdateDescriptor& offer = {});
    unsigned begin(UpdateStep step);

    const AppState& app_;
    const Settings& settings_;
    UpdateObserver& observer_;
    const std::string programVersion_;
    mutable std::mutex mutex_;
    unsigned generation_ = 0;
    UpdateStep step_ = UpdateStep::Idle;
    UpdateDescriptor offer_;  // kept from the last check that found a newer version
    std::jthread worker_;
};

}  // namespace zorvane
