#pragma once

// The cloud panel's backup progress: what the box is sending to the cloud.

#include <string>

#include "backup/task_panel.h"
#include "protocol/box_commands.h"

namespace zorvane {

inline constexpr char kCloudProgressFailedText[] = "当前无备份任务！";
inline constexpr char kNoCloudTaskText[] = "当前无任何备份任务！";

// "剩余%d个文件等待云备份...." with `count`.
std::string CloudRemainingText(long long count);

// Shows one QUERYUPLOAD answer. A total of 0 or all uploaded: no task. A total at least
// the uploaded count, both not negative: the item being sent, the percent and the files
// left. Anything else (-1 and other negative counts among it): the failure text. False
// (with the failure text) for a count too large to work with.
bool ShowCloudUpload(const CloudUpload& upload, TaskPanelObserver& observer);

// One reading: QUERYUPLOAD and its display. 0, or -1 when the box did not answer or
// answered a count too large to work with.
int ReadCloudProgress(const CommandTarget& box, TaskPanelObserver& observer);

}  // namespace zorvane
