#include "backup/cloud_progress.h"

#include <climits>
#include <cstdio>

#include "foundation/text.h"

namespace zorvane {
namespace {

// The percent multiplies the uploaded count by 100: larger counts are no usable answer.
constexpr long long kLargestCount = LLONG_MAX / 100;

}  // namespace

std::string CloudRemainingText(long long count) {
    char text[128];
    std::snprintf(text, sizeof text, "剩余%lld个文件等待云备份....", count);
    return text;
}

bool ShowCloudUpload(const CloudUpload& upload, TaskPanelObserver& observer) {
    const auto total = NumberInRange(upload.total, LLONG_MIN, kLargestCount);
    const auto uploaded = NumberInRange(upload.uploaded, LLONG_MIN, kLargestCount);
    if (!total || !uploaded) {
        observer.taskLine(kCloudProgressFailedText);
        observer.progressHidden();
        return false;
    }
    if (*total == 0 || *total == *uploaded) {
        observer.taskLine(kNoCloudTaskText);
        observer.progressHidden();
        return true;
    }
    if (*total < *uploaded || *uploaded < 0) {
        observer.taskLine(kCloudProgressFailedText);
        observer.progressHidden();
        return true;
    }
    observer.taskLine(PercentDecodeUtf8(upload.current));
    observer.progress(static_cast<int>(*uploaded * 100 / *total),
                      CloudRemainingText(*total - *uploaded));
    return true;
}

int ReadCloudProgress(const CommandTarget& box, TaskPanelObserver& observer) {
    CloudUpload upload;
    if (QueryCloudUpload(box, upload) != 0) {
        observer.taskLine(kCloudProgressFailedText);
        observer.progressHidden();
        return -1;
    }
    return ShowCloudUpload(upload, observer) ? 0 : -1;
}

}  // namespace zorvane
