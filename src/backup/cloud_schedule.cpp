#include "backup/cloud_schedule.h"

#include "backup/cloud_progress.h"
#include "backup/interruptible_wait.h"

namespace zorvane {
namespace {

void Poll(std::stop_token stop, std::chrono::milliseconds period,
          const std::function<void()>& reading) {
    do {
        reading();
    } while (WaitUnlessStopped(stop, period));
}

}  // namespace

bool ReadTwice(std::stop_token stop, const CloudScheduleTimes& times,
               const std::function<bool(bool firstReading)>& reading) {
    bool first = true;
    while (!reading(first)) {
        first = false;
        if (!WaitUnlessStopped(stop, times.firstReadingRetry)) return false;
    }
    do {
        if (!WaitUnlessStopped(stop, times.secondReadingWait)) return false;
    } while (!reading(false));
    return true;
}

CloudSchedule::CloudSchedule(const AppState& app, CloudPageObservers observers,
                             CloudScheduleTimes times)
    : box_{app.commandUrl, app.sessionToken},
      userName_(app.userName),
      boxHostName_(app.boxHostName),
      downloadSource_(DownloadSourceOf(app)),
      observers_(observers),
      times_(times) {}

CloudSchedule::~CloudSchedule() {
    stop();
}

void CloudSchedule::start() {
    stop();
    capacity_ = std::jthread([this](std::stop_token stop) {
        const CommandTarget box = StoppedBy(box_, stop);
        ReadTwice(stop, times_, [this, &box](bool first) {
            return ReadBoxCapacity(box, boxHostName_, first, observers_.boxCapacity) == 0;
        });
    });
    cloudStatus_ = std::jthread([this](std::stop_token stop) {
        const CommandTarget box = StoppedBy(box_, stop);
        ReadTwice(stop, times_, [this, &box](bool first) {
            return ReadCloudStatus(box, userName_, first, observers_.cloudStatus) == 0;
        });
    });
    cloudProgress_ = std::jthread([this](std::stop_token stop) {
        const CommandTarget box = StoppedBy(box_, stop);
        Poll(stop, times_.poll, [this, &box] { ReadCloudProgress(box, observers_.cloudProgress); });
    });
    downloads_ = std::jthread([this](std::stop_token stop) {
        RunDownloads(downloadSource_, observers_.downloads, stop, times_.downloads);
    });
    restoreStatus_ = std::jthread([this](std::stop_token stop) {
        const CommandTarget box = StoppedBy(box_, stop);
        Poll(stop, times_.poll, [this, &box] { ReadRestoreStatus(box, observers_.restoreStatus); });
    });
}

void CloudSchedule::sendFolderList(PermanentFolderSet before, PermanentFolderSet after) {
    std::lock_guard lock(folderListMutex_);
    std::jthread previous = std::move(folderList_);
    previous.request_stop();
    folderList_ = std::jthread([this, previous = std::move(previous), before = std::move(before),
                                after = std::move(after)](std::stop_token stop) mutable {
        if (previous.joinable()) previous.join();
        if (stop.stop_requested()) return;
        UpdatePermanentFolders(box_, before, after, observers_.permanentFolders, stop);
    });
}

void CloudSchedule::stop() {
    std::jthread* threads[] = {&capacity_,  &cloudStatus_,   &cloudProgress_,
                               &downloads_, &restoreStatus_, &folderList_};
    std::lock_guard lock(folderListMutex_);
    for (std::jthread* thread : threads) thread->request_stop();
    for (std::jthread* thread : threads)
        if (thread->joinable()) thread->join();
}

}  // namespace zorvane
