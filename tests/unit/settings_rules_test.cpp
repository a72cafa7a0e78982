#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/box_network.h"
#include "app/preferences.h"
#include "app/settings_actions.h"
#include "app/settings_keys.h"
#include "foundation/backup_store.h"
#include "foundation/config_store.h"
#include "foundation/digest.h"
#include "temp_folder.h"

namespace zorvane {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

TEST(IsCachedImagePath, AnyOfSixExtensionsAfterTheFirstCharacter) {
    struct Case {
        const char* path;
        bool cached;
    };
    for (const Case& c :
         {Case{"/d/alice/a.jpg", true}, Case{"/d/alice/a.jpeg", true}, Case{"/d/alice/a.bmp", true},
          Case{"/d/alice/a.png", true}, Case{"/d/alice/a.gif", true}, Case{"/d/alice/a.tif", true},
          Case{"/d/alice/a.tiff", true}, Case{"/d/alice/a.jpg.txt", true},
          Case{"/d/x.png/alice/notes.txt", true}, Case{"/d/alice/a.JPG", false},
          Case{"/d/alice/a.txt", false}, Case{".jpg", false}, Case{"a.jpg", true}, Case{"", false}})
        EXPECT_EQ(IsCachedImagePath(c.path), c.cached) << c.path;
}

TEST(ClearLocalCache, DeletesCachedPicturesOfTheAccountFolderOnly) {
    testing::TempFolder data;
    AppState app;
    app.dataFolder = data.path();
    app.userName = "alice";
    const std::string cache = data / "alice";
    mkdir(cache.c_str(), 0700);
    mkdir((cache + "/sub.jpg").c_str(), 0700);
    mkdir((cache + "/deeper").c_str(), 0700);
    for (const std::string name :
         {"a.jpg", "b.png", "c.txt", "d.JPG", "sub.jpg/e.jpg", "deeper/f.gif", "../g.jpg"})
        std::ofstream(cache + "/" + name) << "x";

    EXPECT_EQ(ClearLocalCache(app), 2);
    for (const char* gone : {"a.jpg", "b.png"}) EXPECT_FALSE(Exists(cache + "/" + gone)) << gone;
    for (const char* kept : {"c.txt", "d.JPG", "sub.jpg/e.jpg", "deeper/f.gif", "../g.jpg"})
        EXPECT_TRUE(Exists(cache + "/" + kept)) << kept;

    // Without an account folder nothing at all is touched, not even the data folder.
    for (const std::string user : {"", ".", "..", "a/../.."}) {
        app.userName = user;
        EXPECT_EQ(ClearLocalCache(app), -1) << user;
    }
    EXPECT_TRUE(Exists(data / "g.jpg"));
}

TEST(CloseAction, EachChoiceIsStoredAtOnce) {
    testing::TempFolder data;
    AppState app;
    app.dataFolder = data.path();
    const Settings settings;
    auto stored = [&](const char* key) {
        std::string value;
        ConfigGetValue(app.configDb(), key, value);
        return value;
    };
    ChooseCloseExits(app, settings, true);
    EXPECT_EQ(stored(kKeyExitAppExit), "0");  // stored inverted
    ChooseAskOnClose(app, settings, false);
    EXPECT_EQ(stored(kKeyExitAppShow), "0");
    ChooseCloseExits(app, settings, false);
    EXPECT_EQ(stored(kKeyExitAppExit), "1");

    AppState restarted;
    restarted.dataFolder = data.path();
    LoadSettings(restarted, settings);
    EXPECT_FALSE(restarted.closeExits);
    EXPECT_FALSE(restarted.askOnClose);
}

TEST(ClearBackupRecords, TheAccountsRecordsOnly) {
    testing::TempFolder data;
    AppState app;
    app.dataFolder = data.path();
    app.userName = "alice";
    EXPECT_TRUE(ClearBackupRecords(app));  // no database yet: nothing to clear

    BackupBatch batch;
    for (const char* account : {"alice", "bob"})
        batch[std::string("/home/") + account + "/a.txt"] =
            BackupRecord{account,
                         std::string("/home/") + account + "/a.txt",
                         PathMd5(std::string("/home/") + account + "/a.txt"),
                         1.0,
                         1.0,
                         "",
                         -1};
    ASSERT_TRUE(BackupSyncBatch(app.backupDb(), batch));
    EXPECT_TRUE(ClearBackupRecords(app));
    std::int64_t alice = -1, bob = -1;
    ASSERT_TRUE(BackupCountPending(app.backupDb(), "alice", alice));
    ASSERT_TRUE(BackupCountPending(app.backupDb(), "bob", bob));
    EXPECT_EQ(alice, 0);
    EXPECT_EQ(bob, 1);
}

TEST(BoxVersionText, UnknownVersionReadsAsFailure) {
    EXPECT_EQ(BoxVersionText("1.0.0.0"), "( 当前版本：1.0.0.0 )");
    EXPECT_EQ(BoxVersionText(""), "( 当前版本：获取失败 )");
}

TEST(AccessPointNameProblem, EmptyTooLongOrControlCharactersAreRefused) {
    const std::string thirtyTwo(32, 'a');
    const struct {
        std::string name;
        const char* problem;
    } cases[] = {
        {"zorvane", nullptr},
        {thirtyTwo, nullptr},
        {"泽瓦家的无线网络名称", nullptr},  // 10 characters, 30 bytes
        {"", kAccessPointNameEmptyText},
        {thirtyTwo + "b", kAccessPointNameTooLongText},
        {"泽瓦家泽瓦家泽瓦家泽瓦家", kAccessPointNameTooLongText},  // 12 characters, 36 bytes
        {"zor\tvane", kAccessPointNameCharactersText},
        {"zor\nvane", kAccessPointNameCharactersText},
        {std::string("zor\x7fvane"), kAccessPointNameCharactersText},
        {"泽瓦 vu-家_1", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(AccessPointNameProblem(c.name), c.problem) << c.name;
}

}  // namespace
}  // namespace zorvane
