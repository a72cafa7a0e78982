#pragma once

// Logging out, from the main window or the command line.

#include "app/app_state.h"
#include "foundation/settings_file.h"

namespace zorvane {

enum class Logout {
    // The main window's: the next login dialog of this process does not log in by itself,
    // and the remembered account stays for it.
    ThisRun,
    // Also forgets the password and both login ticks, so no later start logs in by itself
    // either: what a front end that ends after each command needs.
    ForGood,
};

// Saves the settings (after forgetting, for Logout::ForGood) and sets `logoutRequested`.
void LogOut(AppState& app, const Settings& settings, Logout scope);

}  // namespace zorvane
