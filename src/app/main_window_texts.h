#pragma once

// What the main window and its close question say.

namespace zorvane {

inline constexpr char kCloseQuestionText[] = "您点击了关闭按钮，您是想：";
inline constexpr char kCloseToTrayChoice[] = "最小化到系统托盘区，不退出程序";
inline constexpr char kCloseExitsChoice[] = "退出程序";
inline constexpr char kDontAskAgain[] = "不再提醒";
inline constexpr char kEndBackupQuestion[] = "正在备份数据，是否结束备份并退出！";
inline constexpr char kAboutMenuText[] = "关于泽瓦管家(&A)...";

}  // namespace zorvane
