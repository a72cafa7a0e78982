// The backup when things go wrong, against the box stack: a box that goes off the network,
// answers the join too late or names a piece no file has, a user who stops the upload,
// and a local database that takes no more writes. The box is reached through a relay
// that a test can take down; large files are made of 1 MiB pieces here, as the box is
// told to expect.

#include <future>

#include "backup/error_report.h"
#include "backup/failure_classes.h"
#include "backup_fixture.h"
#include "tcp_relay.h"

namespace zorvane {
namespace {

constexpr long long kTestPiece = 1 << 20;
constexpr LargeFileSizes kTestSizes{4 * kTestPiece, kTestPiece};
constexpr long long kElevenPieces = 10 * kTestPiece + kTestPiece / 2;

// Pauses the transfer by itself once `hold` pieces are on the box, or once the first bytes
// of a file went, so that a test can cut the upload off at that point.
class HoldingPage : public RecordingPage {
public:
    void post(BackupCommand command) override {
        RecordingPage::post(command);
        BackupEngine* engine = engine_;
        if (!engine) return;
        if ((hold_ > 0 && engine->piecesDone() >= hold_) ||
            (midTransfer_ && engine->progressPercent() > 0)) {
            hold_ = 0;
            midTransfer_ = false;
            engine->pause();
        }
    }
    void follow(BackupEngine* engine, int hold) {
        hold_ = hold;
        engine_ = engine;
    }
    void followTransfer(BackupEngine* engine) {
        midTransfer_ = true;
        engine_ = engine;
    }

private:
    std::atomic<BackupEngine*> engine_{nullptr};
    std::atomic<int> hold_{0};
    std::atomic<bool> midTransfer_{false};
};

class Setbacks : public Backup {
protected:
    Setbacks() : relay(stack.boxAddress(0), kDefaultBoxPort) {
        signedIn.boxHost = "127.0.0.1";
        signedIn.boxPort = relay.port();
        signedIn.commandUrl = "http://127.0.0.1:" + std::to_string(relay.port()) + "/message/";
        timing.boxRetryFirst = 20ms;
        timing.boxRetryLongest = 200ms;
        timing.largeCommandLimit = 1s;
        setBox("pieceSize", kTestPiece);
        docs = userFolder("Docs");
        // A first write only makes the table: rows are inserted into one that exists.
        std::int64_t none = 0;
        BackupCountPending(app.backupDb(), app.userName, none);
    }

    void setBox(const char* member, const nlohmann::json& value) { stack.setBox(member, value); }
    void boxFault(const std::string& command, const nlohmann::json& fault) {
        stack.boxFault(command, fault);
    }
    // Off the network: the relay refuses, and the cloud, asked for a new session, says the
    // box is offline.
    void boxAway() {
        setBox("online", false);
        relay.down();
    }
    void boxBack() {
        setBox("online", true);
        relay.up();
    }
    int commandsSent(const std::string& command) {
        int count = 0;
        for (const auto& request : stack.log()) count += request.command == command ? 1 : 0;
        return count;
    }
    // PUTs to the backup share that Apache answered with `status` since `fromLine` of its log.
    int putsAnswered(std::size_t fromLine, int status) {
        std::ifstream log(stack.var("ZV_DAV_LOG"));
        const std::string answered = "\" " + std::to_string(status) + " ";
        int count = 0;
        std::size_t line = 0;
        for (std::string text; std::getline(log, text); ++line)
            count += line >= fromLine && text.find("\"PUT /webdav/") != std::string::npos &&
                     text.find(answered) != std::string::npos;
        return count;
    }
    std::string boxMd5(const std::string& localPath) {
        std::string hex;
        FileMd5(onBox(localPath), hex);
        return hex;
    }

    testing::TcpRelay relay;
    std::string docs;
    HoldingPage holding;
};

// However the upload of a large file was cut off, the next attempt resumes: piece 1 goes
// once, and the box ends with the whole file.
TEST_F(Setbacks, CutOffLargeUploadResumesWhereItStood) {
    enum class Cut { None, Stop, BoxAway, ApacheStopped };
    struct Case {
        const char* name;
        Cut cut;                    // after three pieces
        nlohmann::json upEndFault;  // how the box answers the join
    };
    const Case cases[] = {
        {"the user stopped the upload", Cut::Stop, nullptr},
        {"the box went off the network", Cut::BoxAway, nullptr},
        {"the box's web server stopped", Cut::ApacheStopped, nullptr},
        {"the box dropped the join's connection", Cut::None, {{"close", true}, {"count", 1}}},
        {"the box answered the join too late once",
         Cut::None,
         {{"delayAfterMs", 3000}, {"count", 1}}},
        {"the box always answers the join too late", Cut::None, {{"delayAfterMs", 3000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = docs + "/" + c.name + ".bin";
        const std::string md5 = LargeFile(file, kElevenPieces, c.name, kTestPiece);
        const std::size_t from = logLines();
        {
            std::lock_guard lock(holding.mutex);
            holding.lines.clear();
        }
        if (!c.upEndFault.is_null()) boxFault("SERVICE/UP_END", c.upEndFault);
        {
            BackupEngine engine(account(), session, folders(), settings, holding, timing,
                                kTestSizes);
            holding.follow(&engine, c.cut == Cut::None ? 0 : 3);
            engine.start();
            if (c.cut != Cut::None) {
                ASSERT_TRUE(Eventually([&] { return engine.paused(); }));
                // Known and stored before the upload ends, so that nothing can lose it.
                ASSERT_TRUE(Eventually([&] { return row(file).fileMd5 == md5; }));
            }
            if (c.cut == Cut::BoxAway || c.cut == Cut::ApacheStopped) {
                c.cut == Cut::BoxAway ? boxAway() : stack.apacheStop();
                engine.resume();
                ASSERT_TRUE(Eventually([&] { return holding.saw(kBoxUnreachable); }));
                c.cut == Cut::BoxAway ? boxBack() : stack.apacheStart();
            }
            if (c.cut != Cut::Stop) {
                ASSERT_TRUE(engine.waitUntilIdle(60s));
            }
        }
        holding.follow(nullptr, 0);
        if (c.cut == Cut::Stop) {
            BackupEngine again(account(), session, folders(), settings, holding, timing,
                               kTestSizes);
            again.start();
            ASSERT_TRUE(again.waitUntilIdle(60s));
        }
        const std::vector<int> pieces = piecesSent(from);
        EXPECT_EQ(std::count(pieces.begin(), pieces.end(), 1), 1);
        EXPECT_EQ(boxMd5(file), md5);
        EXPECT_FALSE(states().contains(file));
        boxFault("SERVICE/UP_END", nullptr);
    }
}

// A box that can't be reached holds the pass, with a message, until it is back; then the
// pass goes on by itself and the file that met the outage arrives.
TEST_F(Setbacks, UnreachableBoxIsWaitedForUntilItIsBack) {
    struct Case {
        const char* name;
        long long size;
    };
    for (const Case& c : {Case{"small.txt", 1000}, Case{"large.bin", kElevenPieces}}) {
        SCOPED_TRACE(c.name);
        const std::string file = docs + "/" + c.name;
        const std::string md5 = LargeFile(file, c.size, c.name, kTestPiece);
        boxAway();
        BackupEngine engine(account(), session, folders(), settings, page, timing, kTestSizes);
        engine.start();
        ASSERT_TRUE(Eventually([&] { return engine.boxUnreachable(); }));
        EXPECT_TRUE(page.saw(kBoxUnreachable));
        EXPECT_EQ(states()[file], kSuccessPending);

        boxBack();
        ASSERT_TRUE(engine.waitUntilIdle(60s));
        EXPECT_FALSE(engine.boxUnreachable());
        EXPECT_EQ(boxMd5(file), md5);
        EXPECT_FALSE(states().contains(file));
    }
}

// Each fault of the box, as the backup meets it with one file: what the row says while the
// fault stands, what the user is told, and how the file arrives once the box is well: by
// itself, after "continue", or after a retry from the failure report.
TEST_F(Setbacks, BoxFaultLeavesItsMarkAndTheFileArrivesOnceTheBoxIsWell) {
    // Where the cloud sends the client, so that a new login goes on meeting the fault: the
    // box itself, or a relay in front of it.
    testing::TcpRelay relay(stack.boxAddress(0), kDefaultBoxPort, stack.boxAddress(0));
    auto reachAt = [&](int port) {
        signedIn.boxHost = stack.boxAddress(0);
        signedIn.boxPort = port;
        signedIn.commandUrl =
            "http://" + signedIn.boxHost + ":" + std::to_string(port) + "/message/";
        nlohmann::json state = stack.state();
        state["cloud"]["relayPort"] = port;
        stack.setState(state);
    };

    enum class Then { ByItself, AfterContinue, AfterRetry };
    struct Case {
        const char* name;
        bool throughRelay;
        bool midTransfer;  // the fault comes once the first bytes of the file went
        // Given the path of the file's PUT as the server reads it: the box's answers are
        // limited to it, so that a fault never ends between the file's folders and the file.
        std::function<void(const std::string&)> fault;
        std::function<void()> heal;
        int logged;        // the status Apache logs for the PUT while the fault stands; 0 none
        int row;           // the row's result then
        const char* told;  // the task line the user reads then; "" none
        Then then;
    };
    auto answers = [&](const char* status) {
        return [&, status](const std::string& put) { stack.davFault(status, put); };
    };
    const auto healed = [&] { stack.davFault(""); };
    constexpr long long kSize = 512 << 10;
    const Case cases[] = {
        {"301", false, false, answers("301"), healed, 301, kSuccessPending, "", Then::ByItself},
        {"403", false, false, answers("403"), healed, 403, 403, "", Then::AfterRetry},
        {"413", false, false, answers("413"), healed, 413, 413, "", Then::AfterRetry},
        {"500", false, false, answers("500"), healed, 500, 500, "", Then::AfterRetry},
        {"503", false, false, answers("503"), healed, 503, 503, "", Then::AfterRetry},
        {"507", false, false, answers("507"), healed, 507, kSuccessPending, kBoxFull,
         Then::AfterContinue},
        {"Apache stopped in the middle of the transfer", false, true,
         [&](const std::string&) { stack.apacheStop(); }, [&] { stack.apacheStart(); }, 0,
         kSuccessPending, kBoxUnreachable, Then::ByItself},
        {"silent box", true, false, [&](const std::string&) { relay.silent(true); },
         [&] { relay.silent(false); }, 0, kSuccessPending, kBoxUnreachable, Then::ByItself},
        {"connection closed half-way through the body", true, false,
         [&](const std::string&) { relay.cutNextUpload(kSize / 2); }, [] {}, 0, 1, "",
         Then::AfterRetry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = docs + "/" + c.name + ".bin";
        const std::string md5 = LargeFile(file, kSize, c.name, 4096);
        reachAt(c.throughRelay ? relay.port() : kDefaultBoxPort);
        {
            std::lock_guard lock(holding.mutex);
            holding.lines.clear();
        }
        holding.errorReport = false;
        const std::size_t from = logLines();
        const std::string put = "/webdav/vu备份/" + app.machineId + file;
        BackupEngine engine(account(), session, folders(), settings, holding, timing, kTestSizes);
        if (c.midTransfer) {
            holding.followTransfer(&engine);
        } else {
            c.fault(put);
        }
        engine.start();
        if (c.midTransfer) {
            ASSERT_TRUE(Eventually([&] { return engine.paused(); }));
            c.fault(put);
            engine.resume();
        }
        if (c.logged != 0) {
            ASSERT_TRUE(Eventually([&] { return putsAnswered(from, c.logged) > 0; }));
        }
        if (*c.told != 0) {
            ASSERT_TRUE(Eventually([&] { return holding.saw(c.told); }));
        }
        if (c.then == Then::AfterContinue) {
            ASSERT_TRUE(Eventually([&] { return engine.paused(); }));
        }
        if (c.row != kSuccessPending) {
            ASSERT_TRUE(engine.waitUntilIdle(60s));
        }
        EXPECT_EQ(states()[file], c.row);
        EXPECT_EQ(holding.errorReport, c.row != kSuccessPending);
        if (c.row != kSuccessPending) {
            const ErrorReport report(app.backupDb(), app.userName);
            ASSERT_EQ(report.rows().size(), 1u);
            EXPECT_EQ(report.rows()[0].reason, ClassifyFailure(c.row).reason);
        }

        c.heal();
        if (c.then == Then::AfterContinue) {
            engine.resume();
        } else if (c.then == Then::AfterRetry) {
            // Another pass leaves the row as it is: it waits for the user.
            engine.startUpload();
            ASSERT_TRUE(engine.waitUntilIdle(60s));
            EXPECT_EQ(states()[file], c.row);
            ErrorReport report(app.backupDb(), app.userName);
            report.retryAll();
            report.close();
            engine.startUpload();
        }
        ASSERT_TRUE(engine.waitUntilIdle(60s));
        holding.follow(nullptr, 0);
        EXPECT_EQ(boxMd5(file), md5);
        EXPECT_FALSE(states().contains(file));
    }
}

TEST_F(Setbacks, StopEndsTheWaitForTheBoxAtOnce) {
    timing.boxRetryFirst = std::chrono::hours(1);
    timing.boxRetryLongest = std::chrono::hours(1);
    WriteFile(docs + "/a.txt", "a");
    boxAway();
    auto engine =
        std::make_unique<BackupEngine>(account(), session, folders(), settings, page, timing);
    engine->start();
    ASSERT_TRUE(Eventually([&] { return engine->boxUnreachable(); }));
    auto ended = std::async(std::launch::async, [&] { engine.reset(); });
    EXPECT_EQ(ended.wait_for(20s), std::future_status::ready);
}

// A box that took a file's whole body and never answers holds neither the engine's stop
// nor its end: the wait for the answer is cut off, for a body neon sends and for one
// sent in large writes.
TEST_F(Setbacks, StopEndsTheWaitForAnUploadsAnswer) {
    const struct {
        const char* name;
        std::size_t bodyBytes;
        bool stopFirst;  // else the engine is only destroyed
    } cases[] = {{"4 KiB, stopped, then destroyed", 4096, true},
                 {"4 KiB, destroyed", 4096, false},
                 {"2 MiB, stopped, then destroyed", 2 << 20, true},
                 {"2 MiB, destroyed", 2 << 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relay.silentAtFirstUpload();
        const std::string body = std::string(c.bodyBytes, '.') + "end";
        WriteFile(docs + "/a.txt", body);
        auto engine =
            std::make_unique<BackupEngine>(account(), session, folders(), settings, page, timing);
        engine->start();
        ASSERT_TRUE(Eventually([&] { return relay.swallowed().ends_with(body); }));
        auto ended = std::async(std::launch::async, [&] {
            if (c.stopFirst) {
                engine->stop();
                Eventually([&] {
                    std::lock_guard lock(page.mutex);
                    return std::count(page.done.begin(), page.done.end(), EngineCommand::Stop) > 0;
                });
            }
            engine.reset();
        });
        EXPECT_EQ(ended.wait_for(10s), std::future_status::ready);
        relay.hangUp();  // a hung engine ends once the box is gone
        ended.wait();
        std::lock_guard lock(page.mutex);
        page.done.clear();
    }
}

// A GETLAST_CHILD naming a piece past the file's last (or beyond any integer) is no answer:
// nothing is joined before every piece is on the box.
TEST_F(Setbacks, PieceNumberBeyondTheFileIsNoAnswer) {
    for (const char* named : {"2147483647", "13", "99999999999999999999"}) {
        SCOPED_TRACE(named);
        const std::string file = docs + "/" + named + ".bin";
        const std::string md5 = LargeFile(file, kElevenPieces, named, kTestPiece);
        // Tried before with this content: the next attempt resumes.
        ASSERT_TRUE(BackupInsertAll(
            app.backupDb(),
            {{file, BackupRecord{app.userName, file, PathMd5(file), 45000, 45000, md5, -1}}},
            kSuccessPending));
        boxFault("SERVICE/GETLAST_CHILD", {{"answer", {{"CHILDFILENAME", named}}}, {"count", 1}});
        stack.resetLog();
        BackupEngine engine(account(), session, folders(), settings, page, timing, kTestSizes);
        engine.startUpload();
        ASSERT_TRUE(engine.waitUntilIdle(60s));
        EXPECT_EQ(commandsSent("SERVICE/UP_END"), 1);
        EXPECT_EQ(boxMd5(file), md5);
        EXPECT_FALSE(states().contains(file));
    }
}

// A database that takes no more outcomes ends the pass after the first file with a
// message; once it takes them again, that file's outcome is written without sending it
// again and the rest follow.
TEST_F(Setbacks, RefusedOutcomeEndsThePassAndNothingGoesTwice) {
    const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};
    BackupBatch rows;
    for (const std::string& name : names) {
        const std::string path = docs + "/" + name;
        WriteFile(path, name);
        rows[path] = BackupRecord{app.userName, path, PathMd5(path), 45000, 45000, "", -1};
    }
    ASSERT_TRUE(BackupInsertAll(app.backupDb(), rows, kSuccessPending));
    const std::size_t from = logLines();
    auto sent = [&] {
        std::ifstream log(stack.var("ZV_DAV_LOG"));
        std::map<std::string, int> puts;
        std::size_t line = 0;
        for (std::string text; std::getline(log, text); ++line)
            for (const std::string& name : names)
                if (line >= from && text.find("PUT ") != std::string::npos &&
                    text.find("/" + name + " ") != std::string::npos)
                    ++puts[name];
        return puts;
    };

    fs::permissions(app.backupDb(), fs::perms::owner_read);
    WithoutFileOverride asUser;
    BackupEngine engine(account(), session, folders(), settings, page, timing);
    engine.startUpload();
    ASSERT_TRUE(engine.waitUntilIdle(60s));
    EXPECT_TRUE(engine.recordsUnwritable());
    EXPECT_TRUE(page.saw(kRecordsUnwritable));
    // Apache logs a request after it answered it.
    EXPECT_TRUE(Eventually([&] { return sent().size() == 1u; })) << sent().size();

    fs::permissions(app.backupDb(), fs::perms::owner_read | fs::perms::owner_write);
    engine.startUpload();
    ASSERT_TRUE(engine.waitUntilIdle(60s));
    EXPECT_FALSE(engine.recordsUnwritable());
    const std::map<std::string, int> once = {{"a.txt", 1}, {"b.txt", 1}, {"c.txt", 1}};
    EXPECT_TRUE(Eventually([&] { return sent() == once; }));
    EXPECT_TRUE(states().empty());
}

// zorvane-cli backup --once meets a setback: it says why it stops and ends with exit 1 (3
// when the box is out of reach), instead of running on without end (and sending the same
// files again and again).
TEST_F(Backup, OnceRunEndsWithTheReasonOfASetback) {
    const std::string home = folder / "cli";
    const std::string docs = home + "/docs";
    fs::create_directories(home + "/run");
    fs::permissions(home + "/run", fs::perms::owner_all);
    std::ofstream(home + "/zorvane.ini")
        << "[cloud]\nhost=127.0.0.1\nport=" << stack.var("ZV_CLOUD_PORT")
        << "\n[credential]\nkey=" << stack.var("ZV_CREDENTIAL_KEY")
        << "\n[backup]\nscan_pause_ms=0\nupload_pause_ms=0\n";
    const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};
    for (const std::string& name : names) WriteFile(docs + "/" + name, name);
    const std::string cli = "env HOME=" + home + " XDG_DATA_HOME=" + home +
                            "/share XDG_CONFIG_HOME=" + home + "/config XDG_RUNTIME_DIR=" + home +
                            "/run ZORVANE_SETTINGS=" + home + "/zorvane.ini " +
                            stack.var("ZV_BIN") + "/zorvane-cli ";
    testing::RunCommand("echo " + stack.var("ZV_PASSWORD") + " | " + cli + "login --user " +
                        stack.var("ZV_USER") + " --password-stdin --remember");
    testing::RunCommand(cli + "folders add " + docs);
    ASSERT_NE(testing::RunCommand(cli + "backup --once; echo exit=$?").find("exit=0\n"),
              std::string::npos);
    const std::string db = home + "/share/zorvane/backuplist.db";
    for (const std::string& name : names)
        ASSERT_TRUE(BackupSetSuccess(db, stack.var("ZV_USER"), PathMd5(docs + "/" + name),
                                     kSuccessPending));

    // The box is reached through the relay the cloud names, which goes off the network as
    // soon as the login is done.
    testing::TcpRelay relay(stack.boxAddress(0), kDefaultBoxPort, stack.boxAddress(0));
    relay.downAtFirstUpload();
    struct Case {
        const char* name;
        std::function<void()> setBack;
        const char* runAs;
        const char* told;
        int sent;
        const char* exit;
    };
    const Case cases[] = {
        {"the database takes no outcomes", [&] { fs::permissions(db, fs::perms::owner_read); },
         "setpriv --bounding-set=-dac_override,-dac_read_search ", kRecordsUnwritable, 1,
         "exit=1\n"},
        {"the box is off the network",
         [&] {
             fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
             nlohmann::json state = stack.state();
             state["cloud"]["relayPort"] = relay.port();
             stack.setState(state);
         },
         "", "无法连接vu", 0, "exit=3\n"},
    };
    for (const Case& c : cases) {
        c.setBack();
        const std::size_t from = logLines();
        const std::string output = testing::RunCommand("timeout 60 " + std::string(c.runAs) + cli +
                                                       "backup --once 2>&1; echo exit=$?");
        EXPECT_NE(output.find(c.told), std::string::npos) << c.name << "\n" << output;
        EXPECT_NE(output.find(c.exit), std::string::npos) << c.name << "\n" << output;
        std::ifstream log(stack.var("ZV_DAV_LOG"));
        int puts = 0;
        std::size_t line = 0;
        for (std::string text; std::getline(log, text); ++line)
            puts += line >= from && text.find("\"PUT /webdav/") != std::string::npos ? 1 : 0;
        EXPECT_EQ(puts, c.sent) << c.name;
    }
}

}  // namespace
}  // namespace zorvane
