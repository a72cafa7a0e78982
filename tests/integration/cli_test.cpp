// zorvane-cli against the box stack, run as a user runs it: its exit code, what it prints
// and the memory it took, in a private home of its own.

#include "backup/folder_list_fetch.h"
#include "cli_fixture.h"

namespace zorvane {
namespace {

// Far more than any answer of its kind may be, yet quick to send over loopback.
constexpr long long kFlood = 200ll << 20;
// What the program itself takes, with room to spare; a flood kept whole is far above it.
constexpr long kModestKibibytes = 96 * 1024;

// A box that answers without end: the verb fails with a clear line and the program's
// memory stays at its own size.
TEST_F(Cli, FloodedAnswersAreRefusedAndMemoryStaysLow) {
    logIn();
    struct Case {
        const char* story;
        std::function<void(nlohmann::json&)> flood;
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {"command answer",
         [](nlohmann::json& state) {
             state["faults"]["box"]["GETCFG/GETCONFIG"] = {{"padBytes", kFlood}};
         },
         {"box", "call", "GETCFG", "GETCONFIG"},
         "transport failure 63: "},
        {"list file",
         [](nlohmann::json& state) { state["boxes"][0]["listFileBytes"] = kFlood; },
         {"cloud", "ls"},
         kFetchFailedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        stack.resetState();
        editState(c.flood);
        const CliRun flooded = run(c.args);
        EXPECT_EQ(flooded.exitCode, 1);
        EXPECT_NE(flooded.out.find(c.says), std::string::npos) << flooded.out;
        EXPECT_LT(flooded.peakKibibytes, kModestKibibytes);
    }
}

// Texts the box sends and names on its share reach the terminal with every control
// character shown as an escape, never as itself.
TEST_F(Cli, PeerTextsCannotSteerTheTerminal) {
    const std::string planted =
        "x\x1b]0;owned\x07\x1b[2J\xc2\x9b"
        "31m\xe2\x80\xae";
    logIn();
    struct Case {
        const char* story;
        std::function<void(nlohmann::json&)> plant;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"host name at login",
         [&](nlohmann::json& state) { state["boxes"][0]["hostName"] = "vu" + planted; },
         {"login", "--user", stack.var("ZV_USER"), "--password", stack.var("ZV_PASSWORD"),
          "--remember"}},
        {"answer of a command",
         [&](nlohmann::json& state) { state["boxes"][0]["wifi"]["ssid"] = "net" + planted; },
         {"box", "call", "GETCFG", "GETCONFIG"}},
        {"network page",
         [&](nlohmann::json& state) { state["boxes"][0]["wifi"]["ssid"] = "net" + planted; },
         {"wifi", "show"}},
        {"cloud listing",
         [&](nlohmann::json& state) {
             state["boxes"][0]["cloudFolders"]["/zorva/storage/"] = {
                 {{"kind", "FL"}, {"name", "a" + planted + ".txt"}}};
         },
         {"cloud", "ls"}},
        {"share listing",
         [&](nlohmann::json&) {
             fs::create_directories(stack.storage(0) + "/cli");
             std::ofstream(stack.storage(0) + "/cli/a" + planted + ".txt") << "x";
         },
         {"dav", "ls", "/webdav/cli/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        stack.resetState();
        editState(c.plant);
        const CliRun shown = run(c.args);
        EXPECT_EQ(shown.exitCode, 0) << shown.out;
        EXPECT_NE(shown.out.find("\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << shown.out;
        for (const char* control : {"\x1b", "\x07", "\xc2\x9b", "\xe2\x80\xae"})
            EXPECT_EQ(shown.out.find(control), std::string::npos) << shown.out;
    }
}

TEST_F(Cli, DavMkdirExitsWithWhatTheBoxAnswered) {
    logIn();
    struct Case {
        const char* fault;
        int exitCode;
        const char* says;
        bool made;
    };
    const Case cases[] = {
        {"507", 1, "DavResult 507\n", false},
        {"403", 1, "DavResult 403\n", false},
        {"", 0, "", true},
        {"", 0, "", true},  // there already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("fault ") + c.fault);
        stack.davFault(c.fault);
        const CliRun mkdir = run({"dav", "mkdir", "/webdav/cli/new/"});
        stack.davFault("");
        EXPECT_EQ(mkdir.exitCode, c.exitCode);
        EXPECT_EQ(mkdir.out, c.says);
        EXPECT_EQ(fs::is_directory(stack.storage(0) + "/cli/new"), c.made);
    }
}

TEST_F(Cli, LocateOfNothingSaysSoAndFails) {
    for (const std::string& path : {std::string("/nonexistent"), home / "gone/a.txt"}) {
        SCOPED_TRACE(path);
        const CliRun located = run({"locate", path});
        EXPECT_EQ(located.exitCode, 1);
        EXPECT_EQ(located.out, "Not found: " + path + "\n");
    }
}

}  // namespace
}  // namespace zorvane
