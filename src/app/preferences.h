#pragma once

// The preferences and the remembered account, kept as rows of config.db.

#include "app/app_state.h"
#include "foundation/settings_file.h"

namespace zorvane {

// Settings keys, in the order they are saved.
inline constexpr char kKeyExitAppExit[] = "ExitApp_Exit";
inline constexpr char kKeyExitAppShow[] = "ExitApp_Show";
inline constexpr char kKeyUserName[] = "LogIn_Username";
inline constexpr char kKeyPassword[] = "LogIn_Password";
inline constexpr char kKeyRememberPassword[] = "LogIn_RememberPwd";
inline constexpr char kKeyAutoLogin[] = "LogIn_AutoLogIn";
inline constexpr char kKeyAutoRun[] = "SysConfig_AutoRun";
inline constexpr char kKeyBackupFolder[] = "Backup_Folder";
inline constexpr char kKeyLastBackupTime[] = "BackUp_LastTime";
inline constexpr char kKeyDriveMapping[] = "Disk_Map";

// Fills the stored members of `app` from config.db in its data folder; members
// whose rows can't be read keep their values (flags follow the absent-key rules).
void LoadSettings(AppState& app, const Settings& settings);

// Replaces the stored rows with the members of `app`; nothing is written while the
// demo account is signed in. Also refreshes `passwordCipher` while the password is
// remembered. Always 1: a row that could not be written is not reported.
int SaveSettings(AppState& app, const Settings& settings);

}  // namespace zorvane
