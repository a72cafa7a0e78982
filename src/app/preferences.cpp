#include "app/preferences.h"

#include <strings.h>

#include <string_view>

#include "foundation/config_store.h"
#include "foundation/credential_cipher.h"
#include "foundation/text.h"

namespace zorvane {
namespace {

constexpr std::size_t kPasswordLegacyLimit = 511;

std::string ReadValue(const std::string& db, const char* key) {
    std::string value;
    ConfigGetValue(db, key, value);
    return value;
}

bool FlagOf(const std::string& value) {
    return value != "0";
}

const char* TextOf(bool flag) {
    return flag ? "1" : "0";
}

bool IsDemoAccount(const AppState& app, const Settings& settings) {
    return !settings.demoUser.empty() &&
           strcasecmp(app.userName.c_str(), settings.demoUser.c_str()) == 0;
}

}  // namespace

void LoadSettings(AppState& app, const Settings& settings) {
    const std::string db = app.configDb();
    // ExitApp_Exit is stored inverted: "0" means the close button ends the program.
    app.closeExits = ReadValue(db, kKeyExitAppExit) == "0";
    app.askOnClose = FlagOf(ReadValue(db, kKeyExitAppShow));
    app.userName = ReadValue(db, kKeyUserName);

    const std::string stored = ReadValue(db, kKeyPassword);
    const CredentialKey key = CredentialSetKey(settings.credentialKey);
    app.password = stored.empty() ? std::string() : LegacyToWide(CredentialDecrypt(key, stored));

    app.rememberPassword = FlagOf(ReadValue(db, kKeyRememberPassword));
    app.autoLogin = FlagOf(ReadValue(db, kKeyAutoLogin));

    BackupFolderList folders;
    if (ConfigGetPairs(db, kKeyBackupFolder, folders)) app.backupFolders = std::move(folders);

    if (std::string last = ReadValue(db, kKeyLastBackupTime); !last.empty())
        app.lastBackupTime = std::move(last);

    std::string mapping = ReadValue(db, kKeyDriveMapping);
    mapping.erase(0, mapping.find_first_not_of(' '));
    app.driveMapping = std::move(mapping);
}

int SaveSettings(AppState& app, const Settings& settings) {
    if (IsDemoAccount(app, settings)) return 1;
    const std::string db = app.configDb();

    std::string storedPassword;
    if (app.rememberPassword) {
        const CredentialKey key = CredentialSetKey(settings.credentialKey);
        storedPassword =
            CredentialEncrypt(key, WideToLegacyString(app.password, kPasswordLegacyLimit));
        app.passwordCipher = storedPassword;
    }

    ConfigDelete(db, "", "");
    ConfigInsert(db, kKeyExitAppExit, app.closeExits ? "0" : "1");
    ConfigInsert(db, kKeyExitAppShow, TextOf(app.askOnClose));
    ConfigInsert(db, kKeyUserName, app.userName);
    ConfigInsert(db, kKeyPassword, storedPassword);
    ConfigInsert(db, kKeyRememberPassword, TextOf(app.rememberPassword));
    ConfigInsert(db, kKeyAutoLogin, TextOf(app.autoLogin));
    ConfigInsert(db, kKeyAutoRun, TextOf(app.startedByAutorun));
    for (const auto& [user, folder] : app.backupFolders)
        ConfigInsert(db, kKeyBackupFolder, user + "|" + folder);
    ConfigInsert(db, kKeyLastBackupTime, app.lastBackupTime);
    ConfigInsert(db, kKeyDriveMapping, app.driveMapping);
    return 1;
}

}  // namespace zorvane
