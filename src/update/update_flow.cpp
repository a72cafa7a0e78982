/*
 * Runs the update as a chain of steps, with one worker thread at a time for the check or the
 * installation. The mutex guards the current step, the kept offer and a generation number; views
 * are shown while it is held, so they arrive in the order of the steps. Each worker carries the
 * generation it was started with, and a step it reports under an outdated one is dropped.
 * install() goes on from the offer that a finished check() left behind.
 */
#include "update/update_flow.h"

#include <unistd.h>

#include <optional>

#include "foundation/super_log.h"
#include "update/installer_check.h"
#include "update/installer_files.h"
#include "update/update_transfer.h"

namespace zorvane {

UpdateController::UpdateController(const AppState& app, const Settings& settings,
                                   UpdateObserver& observer, std::string programVersion)
    : app_(app),
      settings_(settings),
      observer_(observer),
      programVersion_(std::move(programVersion)) {}

UpdateController::~UpdateController() {
    // The worker uses this object's members and the observer, so it must be joined before they go.
    close();
}

UpdateStep UpdateController::step() const {
    std::lock_guard lock(mutex_);
    return step_;
}

// Returns the new worker's generation. In a fresh controller check() first closes, raising 0 to 1,
// and this gives 2; a later close makes it 3, and the worker's enter with 2 then does nothing.
unsigned UpdateController::begin(UpdateStep step) {
    std::lock_guard lock(mutex_);
    step_ = step;
    observer_.show(viewOf(step, {}));
    return ++generation_;
}

void UpdateController::check() {
    close();
    const unsigned generation = begin(UpdateStep::Checking);
    worker_ = std::jthread(
        [this, generation](std::stop_token stop) { runCheck(std::move(stop), generation); });
}

void UpdateController::install() {
    UpdateDescriptor offer;
    {
        std::lock_guard lock(mutex_);
        if (step_ != UpdateStep::Offered) return;
        offer = offer_;
    }
    // The check's worker has already entered Offered and is only returning, so this join is short.
    wait();
    const unsigned generation = begin(UpdateStep::Downloading);
    // The worker gets its own copy of the offer and needs no lock to read it.
    worker_ = std::jthread([this, generation, offer](std::stop_token stop) {
        runInstall(std::move(stop), generation, offer);
    });
}

void UpdateController::close() {
    {
        std::lock_guard lock(mutex_);
        // Raised before the stop and the join, so a worker that is just finishing finds its
        // generation outdated. The lock is released before the join, because the worker takes it
        // in enter and both would wait forever.
        ++generation_;
    }
    worker_.request_stop();
    wait();
}

void UpdateController::wait() {
    if (worker_.joinable()) worker_.join();
}

// Only Offered reads `offer`, so the other steps may pass an empty one.
UpdateView UpdateController::viewOf(UpdateStep step, const UpdateDescriptor& offer) const {
    switch (step) {
        case UpdateStep::Checking:
            return {step, kUpdateCheckingText, "", ""};
        case UpdateStep::Failed:
            return {step, kUpdateFailedText, "", ""};
        case UpdateStep::Refused:
            return {step, kUpdateRefusedText, "", ""};
        case UpdateStep::UpToDate:
            return {step, kUpdateUpToDateText, "", ""};
        case UpdateStep::Offered:
            return {step, kUpdateOfferedText, kUpdateCurrentVersion + programVersion_, offer.debug};
        case UpdateStep::Downloading:
            return {step, kUpdateDownloadingText, "", ""};
        case UpdateStep::Idle:
        case UpdateStep::InstallerStarted:
            break;
    }
    return {step, "", "", ""};
}

void UpdateController::enter(unsigned generation, UpdateStep step, const UpdateDescriptor& offer) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;
    step_ = step;
    if (step == UpdateStep::Offered) offer_ = offer;
    observer_.show(viewOf(step, offer));
}

void UpdateController::runCheck(std::stop_token stop, unsigned generation) {
    // Done before any offer is shown, so it can't delete an installer that install() is
    // downloading.
    DeleteOldInstallers(app_.dataFolder);
    UpdateDescriptor descriptor;
    if (FetchDescriptor(settings_, programVersion_, descriptor, stop) != 0) {
        SuperLogWrite(2, "获取升级信息失败");
        enter(generation, UpdateStep::Failed);
    } else if (!IsNewerVersion(descriptor.version, programVersion_)) {
        enter(generation, UpdateStep::UpToDate);
    } else {
        enter(generation, UpdateStep::Offered, descriptor);
    }
}

void UpdateController::runInstall(std::stop_token stop, unsigned generation,
                                  UpdateDescriptor offer) {
    const std::optional<std::string> folder = PrepareInstallerFolder(app_.dataFolder);
    const std::optional<std::string> name = InstallerFileName(offer.version, offer.filename);
    if (!folder || !name) {
        SuperLogWrite(2, "安装文件无处存放: " + InstallerFolder(app_.dataFolder));
        enter(generation, UpdateStep::Failed);
        return;
    }
    const std::string local = *folder + "/" + *name;
    if (DownloadFile(offer.filename, local, stop) != 0) {
        SuperLogWrite(2, "下载安装文件失败: " + offer.filename);
        enter(generation, UpdateStep::Failed);
        return;
    }
    std::string signature;
    // Stays null while the tests pass. The digest is tested first, so a damaged download costs no
    // request for the signature.
    const char* refusal = nullptr;
    if (!InstallerDigestMatches(local, offer.md5))
        refusal = "安装文件MD5不符: ";
    else if (FetchText(offer.filename + ".sig", kSignatureLimits, true, signature, stop) != 0 ||
             !InstallerSignatureValid(local, signature, settings_.publisherKey))
        refusal = "安装文件签名无效: ";
    if (refusal) {
        SuperLogWrite(2, refusal + local);
        unlink(local.c_str());
        enter(generation, UpdateStep::Refused);
        return;
    }
    // The generation only holds back views, not the start of a program, so a stop that came after
    // the signature fetch is caught here. The file stays until the next check clears it away.
    if (stop.stop_requested()) return;
    if (StartInstaller(local) != 0) {
        SuperLogWrite(2, "启动安装文件失败: " + local);
        enter(generation, UpdateStep::Failed);
        return;
    }
    enter(generation, UpdateStep::InstallerStarted);
}

}  // namespace zorvane
