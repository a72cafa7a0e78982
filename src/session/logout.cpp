#include "session/logout.h"

#include "app/preferences.h"

namespace zorvane {

void LogOut(AppState& app, const Settings& settings, Logout scope) {
    if (scope == Logout::ForGood) {
        app.password.clear();
        app.rememberPassword = false;
        app.autoLogin = false;
    }
    SaveAccount(app, settings);
    app.logoutRequested = true;
}

}  // namespace zorvane
