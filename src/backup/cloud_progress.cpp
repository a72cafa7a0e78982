#include "backup/cloud_progress.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/text.h"

namespace zorvane {

std::string CloudRemainingText(long long count) {
    char text[128];
    std::snprintf(text, sizeof text, "剩余%lld个文件等待云备份....", count);
    return text;
}

void ShowCloudUpload(const CloudUpload& upload, TaskPanelObserver& observer) {
    const long long total = std::strtoll(upload.total.c_str(), nullptr, 10);
    const long long uploaded = std::strtoll(upload.uploaded.c_str(), nullptr, 10);
    if (total == 0 || total == uploaded) {
        observer.taskLine(kNoCloudTaskText);
        observer.progressHidden();
        return;
    }
    if (total < uploaded || uploaded < 0) {
        observer.taskLine(kCloudProgressFailedText);
        observer.progressHidden();
        return;
    }
    observer.taskLine(PercentDecodeUtf8(upload.current));
    observer.progress(static_cast<int>(uploaded * 100 / total),
                      CloudRemainingText(total - uploaded));
}

int ReadCloudProgress(const CommandTarget& box, TaskPanelObserver& observer) {
    CloudUpload upload;
    if (QueryCloudUpload(box, upload) != 0) {
        observer.taskLine(kCloudProgressFailedText);
        observer.progressHidden();
        return -1;
    }
    ShowCloudUpload(upload, observer);
    return 0;
}

}  // namespace zorvane
