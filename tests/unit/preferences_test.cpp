#include "app/preferences.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <vector>

#include "app/environment.h"
#include "foundation/config_store.h"
#include "session/logout.h"
#include "temp_folder.h"

namespace zorvane {
namespace {

class Preferences : public ::testing::Test {
protected:
    Preferences() {
        app.dataFolder = folder.path();
        settings.credentialKey = "k3y-for-it";
        settings.demoUser = "demo";
    }

    std::string stored(const char* key) {
        std::string value;
        ConfigGetValue(app.configDb(), key, value);
        return value;
    }

    std::vector<std::string> storedKeys() {
        std::vector<std::string> keys;
        sqlite3* db = nullptr;
        sqlite3_open_v2(app.configDb().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "select KeyName from config order by rowid", -1, &statement,
                           nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return keys;
    }

    testing::TempFolder folder;
    AppState app;
    Settings settings;
};

TEST_F(Preferences, FreshStoreAsksOnCloseHidesToTrayAndTicksBothLoginBoxes) {
    LoadSettings(app, settings);
    EXPECT_FALSE(app.closeExits);
    EXPECT_TRUE(app.askOnClose);
    EXPECT_TRUE(app.rememberPassword);
    EXPECT_TRUE(app.autoLogin);
    EXPECT_EQ(app.lastBackupTime, "0000-00-00 00:00:00");
    EXPECT_TRUE(app.backupFolders.empty());
}

// After any logout this process's next login dialog waits for the user; a logout for good
// also forgets the password and both ticks, so no later start logs in by itself either.
TEST_F(Preferences, LogoutKeepsOrForgetsTheRememberedAccount) {
    struct Case {
        Logout scope;
        bool remembered;
    };
    for (const Case& c : {Case{Logout::ThisRun, true}, Case{Logout::ForGood, false}}) {
        SCOPED_TRACE(c.remembered);
        app.userName = "alice";
        app.password = "pa55";
        app.rememberPassword = true;
        app.autoLogin = true;
        app.logoutRequested = false;
        SaveSettings(app, settings);
        LogOut(app, settings, c.scope);
        EXPECT_TRUE(app.logoutRequested);

        AppState restarted;
        restarted.dataFolder = folder.path();
        LoadSettings(restarted, settings);
        EXPECT_EQ(restarted.userName, "alice");
        EXPECT_EQ(restarted.password, c.remembered ? "pa55" : "");
        EXPECT_EQ(restarted.rememberPassword, c.remembered);
        EXPECT_EQ(restarted.autoLogin, c.remembered);
    }
}

TEST_F(Preferences, SaveThenLoadRestoresEveryStoredMember) {
    app.closeExits = true;
    app.askOnClose = false;
    app.userName = "alice";
    app.password = "密码 pw";
    app.rememberPassword = true;
    app.autoLogin = false;
    app.backupFolders = {
        {"alice", "/home/a/Docs/"}, {"bob", "/srv/b/"}, {"alice", "/home/a/Pics/"}};
    app.lastBackupTime = "2026-12-14 06:00:00";
    app.driveMapping = "  dav://box";
    EXPECT_EQ(SaveSettings(app, settings), 1);

    EXPECT_EQ(stored("ExitApp_Exit"), "0");  // stored inverted
    EXPECT_EQ(stored("LogIn_Password"), app.passwordCipher);
    EXPECT_EQ(stored("Backup_Folder"), "alice|/home/a/Docs/");
    EXPECT_EQ(storedKeys(),
              (std::vector<std::string>{"ExitApp_Exit", "ExitApp_Show", "LogIn_Username",
                                        "LogIn_Password", "LogIn_RememberPwd", "LogIn_AutoLogIn",
                                        "SysConfig_AutoRun", "Backup_Folder", "Backup_Folder",
                                        "Backup_Folder", "BackUp_LastTime", "Disk_Map"}));

    AppState loaded;
    loaded.dataFolder = app.dataFolder;
    LoadSettings(loaded, settings);
    EXPECT_TRUE(loaded.closeExits);
    EXPECT_FALSE(loaded.askOnClose);
    EXPECT_EQ(loaded.userName, "alice");
    EXPECT_EQ(loaded.password, "密码 pw");
    EXPECT_FALSE(loaded.autoLogin);
    EXPECT_EQ(loaded.backupFolders, app.backupFolders);
    EXPECT_EQ(loaded.lastBackupTime, "2026-12-14 06:00:00");
    EXPECT_EQ(loaded.driveMapping, "dav://box");
}

TEST_F(Preferences, ForgottenPasswordIsStoredEmpty) {
    app.userName = "alice";
    app.password = "secret";
    app.rememberPassword = false;
    SaveSettings(app, settings);
    EXPECT_EQ(stored("LogIn_Password"), "");
    AppState loaded;
    loaded.dataFolder = app.dataFolder;
    LoadSettings(loaded, settings);
    EXPECT_EQ(loaded.password, "");
    EXPECT_FALSE(loaded.rememberPassword);
}

TEST_F(Preferences, DemoAccountNeverChangesTheStore) {
    app.userName = "alice";
    SaveSettings(app, settings);
    app.userName = "DeMo";
    app.backupFolders = {{"DeMo", "/tmp/"}};
    SaveSettings(app, settings);
    EXPECT_EQ(stored("LogIn_Username"), "alice");
    EXPECT_EQ(stored("Backup_Folder"), "");
}

TEST_F(Preferences, DataFolderAndConfigAreUserOnly) {
    testing::ScopedEnv data("XDG_DATA_HOME", folder.path());
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path());
    AppState fresh;
    PrepareFolders(fresh);
    ASSERT_EQ(fresh.dataFolder, folder / "zorvane");
    fresh.userName = "alice";
    SaveSettings(fresh, settings);
    struct stat st {};
    ASSERT_EQ(stat(fresh.dataFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(fresh.configDb().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

}  // namespace
}  // namespace zorvane
