// The account's secrets stay with the program: with everything logged, a login, a backup
// and a logout leave the password, its digest, its cipher text and the session token in
// no log line, no output, no process argument and no work file; and what the program
// keeps on disk is the user's alone.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "app/environment.h"
#include "cli_fixture.h"
#include "foundation/digest.h"

namespace zorvane {
namespace {

// Every regular file below `folder`, however deep.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path());
    return files;
}

// The arguments of every process running now, NUL-separated as the kernel keeps them.
std::vector<std::string> ProcessArguments() {
    std::vector<std::string> arguments;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    while (const dirent* entry = readdir(proc.get()))
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9')
            arguments.push_back(ReadFile(std::string("/proc/") + entry->d_name + "/cmdline"));
    return arguments;
}

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

class CliSecrets : public Cli {
protected:
    CliSecrets() {
        WriteFile(home / "config/zorvane/SuperLog.ini", "[SuperLog]\nLogLevel=0\n");
        // The level is shared by the user's programs: everything logged, then the default.
        EXPECT_EQ(run({"log-level", "0"}).exitCode, 0);
    }
    ~CliSecrets() override { run({"log-level", "1"}); }

    // Each secret's name where `text` holds it.
    std::vector<std::string> secretsIn(const std::string& text) const {
        std::vector<std::string> found;
        for (const auto& [name, secret] : secrets)
            if (!secret.empty() && text.find(secret) != std::string::npos) found.push_back(name);
        return found;
    }

    std::map<std::string, std::string> secrets;
};

TEST_F(CliSecrets, StayOutOfLogsOutputArgumentsAndWorkFiles) {
    const std::string password = stack.var("ZV_PASSWORD");
    const std::string digest = Md5TextHex(password);
    std::string upperDigest = digest;
    std::transform(upperDigest.begin(), upperDigest.end(), upperDigest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    secrets = {{"password", password},
               {"password digest", digest},
               {"password digest (upper case)", upperDigest},
               {"password cipher", stack.var("ZV_PASSWORD_CIPHER")}};
    std::string outputs;
    const CliRun login =
        run({"login", "--user", stack.var("ZV_USER"), "--password-stdin", "--remember"}, false,
            password + "\n");
    ASSERT_EQ(login.exitCode, 0) << login.out;
    outputs += login.out;
    const nlohmann::json state = stack.state();
    for (const auto& account : state["accounts"])
        if (account.value("user", "") == stack.var("ZV_USER"))
            secrets["session token"] = account.value("token", "");
    ASSERT_FALSE(secrets["session token"].empty()) << login.out;

    const std::string docs = home / "docs";
    WriteFile(docs + "/a.txt", "a");
    const CliRun added = run({"folders", "add", docs});
    ASSERT_EQ(added.exitCode, 0) << added.out;
    auto backup = start({"backup", "--watch"});
    ASSERT_TRUE(backup);
    std::set<std::string> arguments;
    const std::string onBox = stack.storage(0) + "/vu备份/" + MachineIdentity() + docs + "/a.txt";
    ASSERT_TRUE(Eventually([&] {
        for (std::string& argument : ProcessArguments()) arguments.insert(std::move(argument));
        return ReadFile(onBox) == "a";
    })) << backup->output();

    // While it runs: the runtime folder, the work folder and the socket are the user's.
    const std::string runtime = home / "run";
    EXPECT_EQ(ModeOf(runtime) & 0777, 0700u);
    EXPECT_EQ(ModeOf(runtime + "/zorvane") & 0777, 0700u);
    int sockets = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime, error)) {
        if (!S_ISSOCK(ModeOf(entry.path()))) continue;
        ++sockets;
        EXPECT_EQ(ModeOf(entry.path()) & 0077, 0u) << entry.path();
    }
    EXPECT_EQ(sockets, 1);
    const std::vector<std::string> workFiles = FilesBelow(runtime);

    backup->send(SIGINT);
    EXPECT_EQ(backup->exitCode(), 130) << backup->output();
    outputs += backup->output();
    const CliRun logout = run({"logout"});
    EXPECT_EQ(logout.exitCode, 0) << logout.out;
    outputs += logout.out;

    EXPECT_EQ(secretsIn(outputs), std::vector<std::string>{}) << outputs;
    for (const std::string& argument : arguments)
        EXPECT_EQ(secretsIn(argument), std::vector<std::string>{}) << argument;
    const std::string data = home / "data/zorvane";
    std::vector<std::string> logs;
    for (const std::string& file : FilesBelow(data))
        if (file.find(".log") != std::string::npos) logs.push_back(file);
    ASSERT_FALSE(logs.empty());
    std::size_t lines = 0;
    for (const std::string& file : logs) {
        std::istringstream text(ReadFile(file));
        for (std::string line; std::getline(text, line); ++lines)
            EXPECT_EQ(secretsIn(line), std::vector<std::string>{}) << file << ": " << line;
    }
    EXPECT_GT(lines, 10u) << "everything was to be logged";
    for (const std::string& file : workFiles)
        EXPECT_EQ(secretsIn(ReadFile(file)), std::vector<std::string>{}) << file;
    for (const std::string& file : FilesBelow(runtime))
        EXPECT_EQ(secretsIn(ReadFile(file)), std::vector<std::string>{}) << file;

    // What stays on disk: the data folder and every database and log in it are the user's.
    EXPECT_EQ(ModeOf(data) & 0777, 0700u);
    for (const std::string& file : FilesBelow(data)) EXPECT_EQ(ModeOf(file) & 0077, 0u) << file;
    for (const char* db : {"config.db", "backuplist.db"})
        EXPECT_TRUE(fs::exists(data + "/" + db)) << db;
    // The settings the program wrote may be read by others but changed only by the user.
    EXPECT_EQ(ModeOf(home / "config/zorvane/SuperLog.ini") & 0022, 0u);
}

}  // namespace
}  // namespace zorvane
