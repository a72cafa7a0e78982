#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/preferences.h"
#include "app/tray_tip.h"
#include "backup/hand_over.h"
#include "foundation/backup_store.h"
#include "temp_folder.h"

namespace zorvane {
namespace {

std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(TrayTip, NameCutAtFiftyCharactersAndTipAtOneHundredTwentySeven) {
    struct Case {
        const char* what;
        std::string name;
        std::string progress;
        std::string tip;
    };
    const std::string fifty = Repeat("a", 50);
    const std::string fiftyWide = Repeat("文", 50);
    const Case cases[] = {
        {"short name", "a.txt", "3/10", "正在备份 a.txt,3/10"},
        {"fifty characters stay whole", fifty, "1%", "正在备份 " + fifty + ",1%"},
        {"sixty characters", fifty + Repeat("b", 10), "1%", "正在备份 " + fifty + "***,1%"},
        {"sixty wide characters, cut by character", fiftyWide + Repeat("字", 10), "1%",
         "正在备份 " + fiftyWide + "***,1%"},
        {"long progress cut to 127 characters", "a.txt", Repeat("进", 200),
         "正在备份 a.txt," + Repeat("进", 127 - 11)},
        {"empty name and progress", "", "", "正在备份 ,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BackupTrayTip(c.name, c.progress), c.tip);
    }
}

TEST(TrayTip, FirstCharsNeverSplitsACharacter) {
    EXPECT_EQ(FirstChars("泽瓦管家", 2), "泽瓦");
    EXPECT_EQ(FirstChars("泽瓦", 5), "泽瓦");
    EXPECT_EQ(FirstChars("ab", 0), "");
}

class HandOverTest : public ::testing::Test {
protected:
    HandOverTest() {
        app.dataFolder = data.path();
        app.userName = "alice";
        settings.credentialKey = "k3y-for-it";
        settings.demoUser = "demo";
        std::filesystem::create_directory(files / "Docs");
        std::ofstream(files / "a.txt") << "one";
    }

    testing::TempFolder data;
    testing::TempFolder files;
    AppState app;
    Settings settings;
};

TEST_F(HandOverTest, FolderJoinsTheListOnceAndFileIsRecordedPending) {
    const std::string docs = files / "Docs";
    EXPECT_EQ(TakeHandOver(app, settings, docs + '\0'), HandOver::FolderAdded);
    EXPECT_EQ(TakeHandOver(app, settings, docs + '\0'), HandOver::FolderListed);
    const BackupFolderList expected{{"alice", docs + "/"}};
    EXPECT_EQ(app.backupFolders, expected);
    AppState restarted;
    restarted.dataFolder = data.path();
    LoadSettings(restarted, settings);
    EXPECT_EQ(restarted.backupFolders, expected);

    EXPECT_EQ(TakeHandOver(app, settings, files / "a.txt" + '\0'), HandOver::FileRecorded);
    BackupBatch pending;
    ASSERT_TRUE(BackupSelectPending(app.backupDb(), "alice", pending));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.begin()->first, files / "a.txt");
}

TEST_F(HandOverTest, WhatIsRefused) {
    struct Case {
        const char* what;
        std::string payload;
        std::string user;
    };
    const Case cases[] = {
        {"relative path", std::string("Docs") + '\0', "alice"},
        {"empty", std::string(1, '\0'), "alice"},
        {"missing", files / "gone" + '\0', "alice"},
        {"demo account's folder", files / "Docs" + '\0', "DEMO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.userName = c.user;
        EXPECT_EQ(TakeHandOver(app, settings, c.payload), HandOver::Refused);
    }
    EXPECT_TRUE(app.backupFolders.empty());
    AppState restarted;
    restarted.dataFolder = data.path();
    LoadSettings(restarted, settings);
    EXPECT_TRUE(restarted.backupFolders.empty());
}

}  // namespace
}  // namespace zorvane
