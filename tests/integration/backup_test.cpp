// The backup engine against the box stack: folders on this PC, their copies under the
// box's backup share, the rows of backuplist.db, and what the page was told.

#include "app/preferences.h"
#include "backup/box_paths.h"
#include "backup_fixture.h"
#include "foundation/digest.h"

namespace zorvane {
namespace {

TEST_F(Backup, TreeArrivesAtTheRightPathsWithItsBytes) {
    const std::string docs = userFolder("Docs");
    const std::vector<std::string> sent = {"a.txt", "sub/deeper/b.txt", "a b#1%.txt", "中文/宝.txt",
                                           "😀.txt", "bad\xff.txt",      ".hidden"};
    for (const std::string& name : sent) WriteFile(docs + "/" + name, "bytes of " + name);
    WriteFile(docs + "/~$owner.docx", "office");
    WriteFile(docs + "/.~lock.report.odt#", "lock");
    fs::create_directories(docs + "/empty");
    fs::create_symlink("/etc", docs + "/link-to-folder");

    runUntilIdle();
    for (const std::string& name : sent)
        EXPECT_EQ(ReadFile(onBox(docs + "/" + name)), "bytes of " + name) << name;
    EXPECT_TRUE(fs::is_directory(onBox(docs + "/empty")));
    for (const char* skipped : {"/~$owner.docx", "/.~lock.report.odt#", "/link-to-folder"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(onBox(docs + skipped)))) << skipped;
    for (const auto& [path, state] : states()) ADD_FAILURE() << path << " " << state;

    // Nothing changed: nothing is sent again (a PUT would rewrite the box's copy). A
    // touched file is.
    auto boxTimes = [&] {
        std::map<std::string, fs::file_time_type> times;
        for (const std::string& name : sent)
            times[name] = fs::last_write_time(onBox(docs + "/" + name));
        return times;
    };
    const auto before = boxTimes();
    runUntilIdle();
    EXPECT_EQ(boxTimes(), before);
    WriteFile(docs + "/a.txt", "changed");
    fs::last_write_time(docs + "/a.txt", fs::last_write_time(docs + "/a.txt") + 5s);
    runUntilIdle();
    EXPECT_EQ(ReadFile(onBox(docs + "/a.txt")), "changed");
    auto after = boxTimes();
    after.erase("a.txt");
    auto unchanged = before;
    unchanged.erase("a.txt");
    EXPECT_EQ(after, unchanged);
}

TEST_F(Backup, LastBackupTimeIsKeptEveryFiftyRecords) {
    const std::string docs = userFolder("Docs");
    for (int i = 0; i < 50; ++i) WriteFile(docs + "/f" + std::to_string(i), "x");
    runUntilIdle();
    EXPECT_NE(app.lastBackupTime, kNeverBackedUp);
    AppState stored;
    stored.dataFolder = app.dataFolder;
    LoadSettings(stored, settings);
    EXPECT_EQ(stored.lastBackupTime, app.lastBackupTime);
}

TEST_F(Backup, RowOfAVanishedFileGoes) {
    userFolder("Docs");
    const std::string gone = folder / "home/Docs/gone.txt";
    BackupBatch batch;
    batch[gone] =
        BackupRecord{app.userName, gone, PathMd5(gone), 46000, 46000, "", kSuccessPending};
    BackupInsertAll(app.backupDb(), batch, kSuccessPending);
    runUntilIdle();
    EXPECT_FALSE(BackupExists(app.backupDb(), app.userName, PathMd5(gone)));
}

TEST_F(Backup, BoxAnswersAreStoredWithTheRow) {
    const std::string docs = userFolder("Docs");
    WriteFile(docs + "/f.txt", "more than the one byte a 413 lets through");
    for (const int status : {403, 500, 413}) {
        fs::last_write_time(docs + "/f.txt", fs::last_write_time(docs + "/f.txt") + 5s);
        stack.davFault(std::to_string(status));
        runUntilIdle();
        EXPECT_EQ(states()[docs + "/f.txt"], status);
        EXPECT_TRUE(page.errorReport);
    }
}

TEST_F(Backup, UnreadableFileIsReportedWithItsCause) {
    const std::string docs = userFolder("Docs");
    WriteFile(docs + "/secret.txt", "x");
    fs::permissions(docs + "/secret.txt", fs::perms::none);
    WithoutFileOverride asUser;
    runUntilIdle();
    EXPECT_EQ(states()[docs + "/secret.txt"], 1005);  // accessDenied
}

TEST_F(Backup, FullBoxPausesUntilContinued) {
    const std::string docs = userFolder("Docs");
    WriteFile(docs + "/f.txt", "x");
    stack.davFault("507");
    BackupEngine engine(app, settings, page, timing);
    engine.start();
    for (int i = 0; i < 500 && !page.pausedSeen; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(page.pausedSeen);
    EXPECT_TRUE(engine.paused());
    EXPECT_TRUE(page.saw(kBoxFull));
    stack.davFault("");
    engine.resume();
    ASSERT_TRUE(engine.waitUntilIdle(60s));
    EXPECT_EQ(ReadFile(onBox(docs + "/f.txt")), "x");
}

// A refused login to WebDAV is a session problem: the engine logs in again through
// the cloud and sends the same file once the box takes it.
TEST_F(Backup, RefusedCredentialsLeadToANewLogin) {
    const std::string docs = userFolder("Docs");
    WriteFile(docs + "/f.txt", "x");
    stack.davFault("401");
    stack.resetLog();
    BackupEngine engine(app, settings, page, timing);
    engine.start();
    auto loggedIn = [&] {
        for (const auto& request : stack.log())
            if (request.command == "cas.json") return true;
        return false;
    };
    for (int i = 0; i < 500 && !loggedIn(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(loggedIn());
    stack.davFault("");
    ASSERT_TRUE(engine.waitUntilIdle(60s));
    EXPECT_EQ(ReadFile(onBox(docs + "/f.txt")), "x");
    EXPECT_FALSE(app.sessionToken.empty());
}

TEST_F(Backup, PictureGetsItsThumbnails) {
    const std::string docs = userFolder("Docs");
    ASSERT_EQ(std::system(("convert -size 1600x1200 xc:red '" + docs + "/p.jpg'").c_str()), 0);
    runUntilIdle();
    const BoxPaths paths = BoxPathsOf(app.machineId, docs + "/p.jpg", false);
    const std::string thumbnails = stack.var("ZV_STACK") + "/box/" + stack.boxSerial(0) +
                                   "/thumbnail/" + std::to_string(paths.hash);
    EXPECT_TRUE(fs::exists(thumbnails + "/big.jpg"));
    EXPECT_TRUE(fs::exists(thumbnails + "/small.jpg"));
}

class LargeBackup : public Backup {};

// The pieces are exactly those that hold the file's bytes: no empty or stale 17th.
TEST_F(LargeBackup, ExactMultipleOfThePieceSizeSendsSixteenPieces) {
    const std::string docs = userFolder("Big");
    const std::string md5 = LargeFile(docs + "/disk.img", 16 * kPieceSize, "piece at ");
    const std::size_t from = logLines();
    {
        // The pause holds the transfer itself, within a second.
        BackupEngine engine(app, settings, page, timing);
        engine.start();
        for (int i = 0; i < 6000 && engine.piecesDone() < 2; ++i) std::this_thread::sleep_for(10ms);
        engine.pause();
        std::this_thread::sleep_for(1s);
        const int held = engine.progressPercent();
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(engine.progressPercent(), held);
        EXPECT_LT(held, 100);
        engine.resume();
        ASSERT_TRUE(engine.waitUntilIdle(120s));
    }
    std::string onBoxMd5;
    FileMd5(onBox(docs + "/disk.img"), onBoxMd5);
    EXPECT_EQ(onBoxMd5, md5);
    const std::vector<int> pieces = piecesSent(from);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front(), 1);
    EXPECT_LE(pieces.back(), 16);
}

// Cut off after some pieces, the same content resumes from the piece the box names;
// changed content starts afresh.
TEST_F(LargeBackup, CutOffUploadResumesAndChangedContentStartsAfresh) {
    const std::string docs = userFolder("Big");
    const std::string file = docs + "/video.mkv";
    const std::string md5 = LargeFile(file, 900000000, "first ");
    {
        BackupEngine engine(app, settings, page, timing);
        engine.start();
        for (int i = 0; i < 6000 && engine.piecesDone() < 5; ++i) std::this_thread::sleep_for(10ms);
        stack.davFault("500");
        ASSERT_TRUE(engine.waitUntilIdle(120s));
        EXPECT_EQ(engine.pieceCount(), 18);
    }
    EXPECT_EQ(row(file).success, 500);
    EXPECT_EQ(row(file).fileMd5, md5);  // kept so that the next attempt can resume
    stack.davFault("");

    BackupSetSuccess(app.backupDb(), app.userName, PathMd5(file), kSuccessPending);
    std::size_t from = logLines();
    runUntilIdle();
    std::vector<int> pieces = piecesSent(from);
    ASSERT_FALSE(pieces.empty()) << row(file).success;
    EXPECT_GT(pieces.front(), 1);
    std::string onBoxMd5;
    FileMd5(onBox(file), onBoxMd5);
    EXPECT_EQ(onBoxMd5, md5);

    // New content: the earlier pieces are worthless and every piece goes again.
    const std::string changed = LargeFile(file, 900000000, "second ");
    fs::last_write_time(file, fs::last_write_time(file) + 5s);
    from = logLines();
    runUntilIdle();
    pieces = piecesSent(from);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front(), 1);
    FileMd5(onBox(file), onBoxMd5);
    EXPECT_EQ(onBoxMd5, changed);
}

}  // namespace
}  // namespace zorvane
