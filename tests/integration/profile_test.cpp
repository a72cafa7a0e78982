// The two backup profiles against the box stack: the full one leaves on the box and in
// backuplist.db what the gentle one leaves, asks for each folder once through one
// connection, and makes a folder again that vanished from the box during its pass. The
// box's WebDAV side is reached through a relay that counts connections.

#include <sqlite3.h>

#include "backup/box_paths.h"
#include "backup_fixture.h"
#include "tcp_relay.h"

namespace zorvane {
namespace {

constexpr long long kTestPiece = 1 << 20;
constexpr LargeFileSizes kTestSizes{4 * kTestPiece, kTestPiece};

const char* const kTree[] = {"top.txt", "a/1.txt", "a/2.txt", "a/b/3.txt", "a/b/4.txt", "c/5.txt"};

int Count(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

int DavRequests(const std::vector<std::string>& lines) {
    return Count(lines, "\"MKCOL /webdav/") + Count(lines, "\"PUT /webdav/");
}

// Takes a folder off the box as the upload reaches one item.
class VanishingPage : public RecordingPage {
public:
    void taskLine(std::string_view text) override {
        RecordingPage::taskLine(text);
        if (text == atItem) fs::remove_all(folder);
    }
    std::string atItem, folder;
};

class Profiles : public Backup {
protected:
    Profiles() : relay(stack.boxAddress(0), kDefaultBoxPort) {
        signedIn.boxHost = "127.0.0.1";
        signedIn.boxPort = relay.port();
        stack.setBox("pieceSize", kTestPiece);
        docs = userFolder("Docs");
        for (const char* name : kTree)
            WriteFile(docs + "/" + name, std::string("bytes of ") + name);
        fs::create_directories(docs + "/empty/inner");
    }

    // One pass from no rows to idle, for a machine of its own on the box.
    void backUp(BackupProfile profile, const std::string& machine, BackupObserver& observer) {
        app.machineId = machine;
        settings.backupProfile = profile;
        ASSERT_TRUE(BackupDeleteAccount(app.backupDb(), app.userName));
        BackupEngine engine(account(), session, folders(), settings, observer, timing, kTestSizes);
        // The scan starts the upload as it ends: one upload pass takes every row.
        engine.startScan();
        ASSERT_TRUE(engine.waitUntilIdle(120s));
    }

    // What the machine's folder on the box holds: each file's bytes, "" for a folder.
    std::map<std::string, std::string> boxTree() {
        const fs::path top = onBox(docs);
        std::map<std::string, std::string> tree;
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            const std::string name = fs::relative(entry.path(), top);
            tree[name] = entry.is_directory() ? "" : ReadFile(entry.path());
        }
        return tree;
    }

    // Every row of the account: its times, file digest and outcome.
    std::map<std::string, std::string> rows() {
        std::map<std::string, std::string> result;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(app.backupDb().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* select = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db,
                                     "select FileFullPath, PathMD5, CreateTime, ModifyTime, "
                                     "FileMD5, Success from backuplist where Account = ?",
                                     -1, &select, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(select, 1, app.userName.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(select) == SQLITE_ROW) {
            std::string row;
            for (int column = 1; column < 6; ++column)
                row += std::string(
                           reinterpret_cast<const char*>(sqlite3_column_text(select, column))) +
                       " ";
            result[reinterpret_cast<const char*>(sqlite3_column_text(select, 0))] = row;
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        return result;
    }

    // Apache's log lines from `fromLine` on.
    std::vector<std::string> requests(std::size_t fromLine) {
        std::ifstream log(stack.var("ZV_DAV_LOG"));
        std::vector<std::string> lines;
        std::size_t line = 0;
        for (std::string text; std::getline(log, text); ++line)
            if (line >= fromLine) lines.push_back(text);
        return lines;
    }

    // Apache logs a request after it answered: the last of a pass may come a little late.
    std::vector<std::string> loggedRequests(std::size_t fromLine, int davRequests) {
        std::vector<std::string> lines;
        Eventually([&] {
            lines = requests(fromLine);
            return DavRequests(lines) >= davRequests;
        });
        return lines;
    }

    testing::TcpRelay relay;
    std::string docs;
};

// The same tree, a large file among it, through both profiles: the same files and rows.
// Gentle asks as it always has: per item a session of its own, so a challenge, every
// folder of the path and the file. Full asks once for the credentials and once for each
// folder of the backup share, all over one connection, and sends the large file's pieces
// over one more.
TEST_F(Profiles, FullLeavesWhatGentleLeavesWithFewerRequestsOverKeptConnections) {
    const std::string big = docs + "/a/big.img";
    LargeFile(big, 4 * kTestPiece + 5, "piece at ", kTestPiece);

    std::size_t from = logLines();
    backUp(BackupProfile::Gentle, "pc-gentle", page);
    const auto gentleTree = boxTree();
    const auto gentleRows = rows();
    // Per item: the challenge, each folder of its path, the file unless it is large (its
    // pieces go to /resume/). Full: the challenge, each folder once, each such file.
    int gentleExpected = 0, fullExpected = 1;
    std::set<std::string> fullFolders;
    for (const auto& [path, row] : gentleRows) {
        const bool folder = fs::is_directory(path);
        const std::string davFolder = BoxPathsOf("pc-full", path, folder).davFolder;
        const int file = folder || path == big ? 0 : 1;
        for (auto slash = davFolder.find('/', 1); slash != std::string::npos;
             slash = davFolder.find('/', slash + 1)) {
            ++gentleExpected;
            fullFolders.insert(davFolder.substr(0, slash + 1));
        }
        gentleExpected += 1 + file;
        fullExpected += file;
    }
    fullExpected += static_cast<int>(fullFolders.size());
    const std::vector<std::string> gentle = loggedRequests(from, gentleExpected);

    from = logLines();
    const int connectionsBefore = relay.connections();
    backUp(BackupProfile::Full, "pc-full", page);
    const std::vector<std::string> full = loggedRequests(from, fullExpected);
    EXPECT_EQ(boxTree(), gentleTree);
    EXPECT_EQ(rows(), gentleRows);
    EXPECT_EQ(gentleTree.at("a/big.img").size(), 4 * kTestPiece + 5);
    for (const char* name : kTree) EXPECT_EQ(gentleTree.at(name), std::string("bytes of ") + name);
    EXPECT_EQ(gentleTree.at("empty/inner"), "");

    EXPECT_EQ(DavRequests(gentle), gentleExpected);
    EXPECT_EQ(DavRequests(full), fullExpected);
    EXPECT_EQ(Count(full, "\" 401 "), 1);
    EXPECT_EQ(relay.connections() - connectionsBefore, 2);
    std::map<std::string, int> mkcols;
    for (const std::string& line : full) {
        const auto at = line.find("\"MKCOL /webdav/");
        if (at != std::string::npos && line.find("\" 401 ") == std::string::npos)
            ++mkcols[line.substr(at, line.find(' ', at + 7) - at)];
    }
    EXPECT_EQ(mkcols.size(), fullFolders.size());
    for (const auto& [folder, count] : mkcols) EXPECT_EQ(count, 1) << folder;
}

// A folder the pass made or found vanishes from the box before an item below it goes:
// the folder is made again with the item's path, and what follows lands too.
TEST_F(Profiles, FullMakesAgainAFolderThatVanishedDuringThePass) {
    struct Case {
        const char* name;
        const char* atItem;    // the upload reaches it
        const char* vanishes;  // then this folder goes from the box
        std::vector<std::string> landed;
    };
    const Case cases[] = {
        {"a file's folder", "3.txt", "a", {"a/b/3.txt", "a/b/4.txt", "c/5.txt"}},
        {"a folder's parent", "inner", "empty", {"empty/inner", "top.txt"}},
    };
    int machine = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VanishingPage vanishing;
        vanishing.atItem = c.atItem;
        app.machineId = "pc-full-" + std::to_string(++machine);
        vanishing.folder = onBox(docs + "/" + c.vanishes);
        backUp(BackupProfile::Full, app.machineId, vanishing);
        const auto tree = boxTree();
        for (const std::string& name : c.landed) {
            ASSERT_TRUE(tree.contains(name)) << name;
            EXPECT_EQ(tree.at(name), fs::is_directory(docs + "/" + name) ? "" : "bytes of " + name);
        }
        for (const auto& [path, state] : states()) ADD_FAILURE() << path << " " << state;
    }
}

}  // namespace
}  // namespace zorvane
