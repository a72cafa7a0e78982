#pragma once

// The preferences and the remembered account, kept as rows of config.db.

#include "app/app_state.h"
#include "app/settings_keys.h"
#include "foundation/settings_file.h"

namespace zorvane {

// Fills the stored members of `app` from config.db in its data folder; members
// whose rows can't be read keep their values (flags follow the absent-key rules).
void LoadSettings(AppState& app, const Settings& settings);

// Replaces the stored rows with the members of `app`; nothing is written while the
// demo account is signed in. Also refreshes `passwordCipher` while the password is
// remembered. Always 1: a row that could not be written is not reported.
int SaveSettings(AppState& app, const Settings& settings);

}  // namespace zorvane
