// zorvane-cli against the box stack, run as a user runs it: its exit code, what it prints
// and the memory it took, in a private home of its own.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app/environment.h"
#include "app/start_up.h"
#include "backup/folder_list_fetch.h"
#include "box_stack.h"
#include "session/account_tag.h"
#include "session/box_directory.h"
#include "session/cloud_authenticate.h"
#include "session/login_texts.h"
#include "temp_folder.h"

extern char** environ;

namespace zorvane {
namespace {

namespace fs = std::filesystem;
using testing::BoxStack;

// Far more than any answer of its kind may be, yet quick to send over loopback.
constexpr long long kFlood = 200ll << 20;
// What the program itself takes, with room to spare; a flood kept whole is far above it.
constexpr long kModestKibibytes = 96 * 1024;
constexpr char kUnshare[] = "/usr/bin/unshare";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CliRun {
    int exitCode = -1;
    std::string out;  // standard output, then standard error
    long peakKibibytes = 0;
};

class Cli : public ::testing::Test {
protected:
    Cli() : stack(BoxStack::Get()) {
        stack.resetState();
        mkdir((home / "run").c_str(), 0700);
        std::ofstream(home / "zorvane.ini")
            << "[cloud]\nhost = 127.0.0.1\nport = " << stack.var("ZV_CLOUD_PORT")
            << "\n[credential]\nkey = " << stack.var("ZV_CREDENTIAL_KEY") << "\n";
    }
    ~Cli() override {
        stack.resetState();
        fs::remove_all(stack.storage(0) + "/cli");
    }

    // zorvane-cli ARGS with the home, XDG folders and settings of this test; `offline` runs
    // it in a network namespace of its own that has no interface up.
    CliRun run(const std::vector<std::string>& args, bool offline = false) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto equals = entry.find('=');
            if (equals != std::string::npos)
                env[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        env["HOME"] = home.path();
        env["XDG_DATA_HOME"] = home / "data";
        env["XDG_CONFIG_HOME"] = home / "config";
        env["XDG_RUNTIME_DIR"] = home / "run";
        env["ZORVANE_SETTINGS"] = home / "zorvane.ini";
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + home / "no-bus";
        std::vector<std::string> envText;
        for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : envText) envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::vector<std::string> argText = {stack.var("ZV_BIN") + "/zorvane-cli"};
        if (offline) argText.insert(argText.begin(), {kUnshare, "--net", "--"});
        argText.insert(argText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argText) argv.push_back(arg.data());
        argv.push_back(nullptr);

        const std::string output = home / "output";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = 0;
        CliRun result;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return result;
        int status = 0;
        rusage usage{};
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadFile(output);
        result.peakKibibytes = usage.ru_maxrss;
        return result;
    }

    void logIn() {
        const CliRun login = run({"login", "--user", stack.var("ZV_USER"), "--password",
                                  stack.var("ZV_PASSWORD"), "--remember"});
        ASSERT_EQ(login.exitCode, 0) << login.out;
    }

    void addAccount(const std::string& user, const std::string& password) {
        editState([&](nlohmann::json& state) {
            state["accounts"].push_back({{"user", user}, {"password", password}});
        });
    }

    void editState(const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json state = stack.state();
        change(state);
        stack.setState(state);
    }

    BoxStack& stack;
    testing::TempFolder home;
};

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

// An account without a box: the login lists the unbound box and fails, bind takes it (only
// a box the listing offers, and only while the account has none), and the login then opens it.
TEST_F(Cli, LoginListsTheUnboundBoxesAndBindTakesOne) {
    std::ofstream(home / "zorvane.ini", std::ios::app) << "[binding]\nstep_ms = 0\nsettle_ms = 0\n";
    addAccount("carol", "carol-secret");
    const std::string unbound = stack.boxSerial(1);
    const CliRun login = run({"login", "--user", "carol", "--password", "carol-secret"});
    EXPECT_EQ(login.exitCode, 1);
    EXPECT_NE(login.out.find("此账号还没有绑定泽瓦vu。可以绑定的泽瓦vu:\n  " + unbound +
                             "\n绑定: zorvane-cli bind SERIAL\n"),
              std::string::npos)
        << login.out;

    struct Case {
        std::string serial;
        int exitCode;
        std::string says;
    };
    const Case cases[] = {
        {"VU-NOT-LISTED", 1, kVanishedBoxText},
        {stack.boxSerial(0), 1, kVanishedBoxText},  // alice's
        {unbound, 0, BindingResultText(0)},
        {unbound, 1, LoginFailureText(kCloudAlreadyBound, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        const CliRun bind = run({"bind", c.serial, "--password", "carol-secret"});
        EXPECT_EQ(bind.exitCode, c.exitCode);
        // GLib may warn on standard error first (a port it tried was taken).
        EXPECT_TRUE(bind.out.ends_with(c.says + "\n")) << bind.out;
    }
    EXPECT_EQ(stack.state()["boxes"][1]["boundTag"], AccountTag("carol"));

    const CliRun again = run({"login", "--password", "carol-secret"});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_NE(again.out.find("序列号: " + unbound + "\n"), std::string::npos) << again.out;
}

// Without a network the verbs that need none run as ever; a login says what is missing.
TEST_F(Cli, VerbsThatNeedNoNetworkRunWithoutOne) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        freeaddrinfo(found);
        if (IsUsableLocalAddress(text)) GTEST_SKIP() << "the host name alone gives an address";
    }
    if (access(kUnshare, X_OK) != 0) GTEST_SKIP() << kUnshare;
    logIn();
    const std::string madeDocs = home / "docs";
    mkdir(madeDocs.c_str(), 0700);
    const std::string docs = fs::canonical(madeDocs).string();

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    };
    const Case cases[] = {
        {{"folders", "add", docs}, 0, docs + "/\n"},
        {{"folders", "list"}, 0, docs + "/\n"},
        {{"status"}, 0, "上次备份时间"},
        {{"login", "--password", stack.var("ZV_PASSWORD")}, 1, kNoNetworkMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliRun offline = run(c.args, true);
        EXPECT_EQ(offline.exitCode, c.exitCode) << offline.out;
        EXPECT_NE(offline.out.find(c.says), std::string::npos) << offline.out;
    }
}

}  // namespace
}  // namespace zorvane
