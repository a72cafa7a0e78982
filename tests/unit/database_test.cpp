/*
 * Runs the config, backup list and download list stores against real SQLite files in a temporary
 * directory of each test's own. A test calls the store functions with a file path, then looks at
 * the result through a separate raw connection, so that what it sees has reached the database and
 * not just the store's own connection. The first store call on a file also makes its table, so a
 * test that first writes rows or triggers by raw SQL needs such a call before it. Later tests
 * cover refused batches, tables and files that vanish, rekeying of old rows, and several threads
 * or connections on one file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/backup_store.h"
#include "foundation/config_store.h"
#include "foundation/db_schema.h"
#include "foundation/digest.h"
#include "foundation/download_store.h"
#include "foundation/sqlite_db.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kAccount = "alice";

// Any text unique per path serves as its digest here.
std::string DigestOf(const std::string& path) {
    return "md5:" + path;
}

// Stored times are rounded to six decimals, as the test of odd paths shows. The defaults have at
// most two, so they come back unchanged and a comparison sees only the shift a test adds.
BackupRecord Record(const std::string& path, int success = kSuccessPending,
                    double createTime = 45000.5, double modifyTime = 45001.25,
                    const std::string& account = kAccount) {
    return BackupRecord{account, path, DigestOf(path), createTime, modifyTime, "", success};
}

// Gives each test an empty directory and three database paths in it. No file exists until a store
// function or raw() opens one, which lets a test choose what meets the new file first.
class DatabaseTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(testing::TempDir()) / "zorvane-db-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and pattern holds the real directory name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Tests that put rows in with a connection of their own start from files whose
    // tables exist.
    void createTables() const {
        std::string value;
        std::int64_t count = 0;
        DownloadBatch rows;
        // Reads are enough here, since a store that finds its table missing creates it and then
        // answers. A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(ConfigGetValue(config(), "", value));
        ASSERT_TRUE(BackupCountPending(backup(), kAccount, count));
        ASSERT_TRUE(DownloadSelect(download(), kAccount, rows));
    }

    std::string config() const { return (dir_ / "config.db").string(); }
    std::string backup() const { return (dir_ / "backuplist.db").string(); }
    std::string download() const { return (dir_ / "downloadlist.db").string(); }

    // A second connection of its own, as another process would have.
    SqliteHandle raw(const std::string& path) const {
        // The connection belongs to the returned handle. A handle passed straight to Exec or
        // Column lives until that full expression ends, which covers the whole call.
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        return SqliteHandle(db);
    }

    static void Exec(const SqliteHandle& db, const std::string& sql) {
        // ASSERT_EQ returns without a value, so the helper has to be void, and a failure here does
        // not stop the test that called it.
        ASSERT_EQ(sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db.get());
    }

    // Returns the first column of each row as text, with args bound to the question marks in
    // order. SQL that does not prepare gives an empty list, just like a query without rows, and
    // stepping ends at the first result other than a row. The local raw hides the fixture's method
    // of that name.
    template <typename... Args>
    static std::vector<std::string> Column(const SqliteHandle& db, const char* sql,
                                           const Args&... args) {
        std::vector<std::string> values;
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db.get(), sql, -1, &raw, nullptr);
        const Statement statement(raw);
        if (!raw) return values;
        BindAll(raw, args...);
        while (sqlite3_step(raw) == SQLITE_ROW) values.push_back(ColumnText(raw, 0));
        return values;
    }

    bool hasTable(const std::string& path, const std::string& table) const {
        // Matches any schema entry of this name, an index as well as a table.
        return !Column(raw(path), "select name from sqlite_master where name = ?", table).empty();
    }

    // The set folds equal paths into one, so a test that must notice duplicate rows has to count
    // them another way.
    std::set<std::string> paths(const std::string& account = kAccount) const {
        const auto rows =
            Column(raw(backup()), "select FileFullPath from backuplist where Account = ?", account);
        return {rows.begin(), rows.end()};
    }

    // Success of the path's row; nullopt when it has none.
    std::optional<int> successOf(const std::string& path) const {
        // There is no filter on the account: with the same path under two accounts, the value
        // comes from whichever row SQLite returns first.
        const auto rows =
            Column(raw(backup()), "select Success from backuplist where FileFullPath = ?", path);
        if (rows.empty()) return std::nullopt;
        return std::stoi(rows.front());
    }

    fs::path dir_;
};

TEST_F(DatabaseTest, FreshBackupListCountsZeroThenTakesTheFirstBatchPending) {
    // Starts at a value no count can have, so the zero below must have been written by the call.
    std::int64_t count = -1;
    ASSERT_TRUE(BackupCountPending(backup(), kAccount, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(hasTable(backup(), "backuplist"));

    struct stat info {};
    ASSERT_EQ(stat(backup().c_str(), &info), 0);
    // The mask drops the file type bits, leaving read and write for the owner and nothing for
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The records carry 404 and 0, yet both must count as pending below: BackupSyncBatch enters
    // new rows as pending whatever success the record holds.
    BackupBatch batch = {{"/home/me/a.txt", Record("/home/me/a.txt", 404)},
                         {"/home/me/b.txt", Record("/home/me/b.txt", 0)}};
    ASSERT_TRUE(BackupSyncBatch(backup(), batch));
    // A successful sync empties the caller's batch. A failed one leaves it full, which the tests
    // below rely on for a retry.
    EXPECT_TRUE(batch.empty());
    ASSERT_TRUE(BackupCountPending(backup(), kAccount, count));
    EXPECT_EQ(count, 2);

    // Goes over the directory instead of the one path, so side files that SQLite keeps next to the
    // database, such as the WAL, must have the same narrow mode.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
    }
}

// Nothing has read the files before: the write itself meets the missing table.
TEST_F(DatabaseTest, FirstWriteToANewDatabaseSucceeds) {
    // One write function, the table it needs, and the number of rows that must be there
    // afterwards. Updates and deletes expect 0 rows and still have to return true, as matching
    // nothing is not a failure.
    struct Case {
        const char* name;
        std::function<bool(const std::string& db)> write;
        const char* table;
        std::size_t rows;
    };
    const BackupBatch batch = {{"/a", Record("/a")}, {"/b", Record("/b")}};
    const std::vector<Case> cases = {
        {"ConfigInsert", [](auto& db) { return ConfigInsert(db, "Disk_Map", "x"); }, "config", 1},
        {"ConfigDelete", [](auto& db) { return ConfigDelete(db, "Disk_Map", ""); }, "config", 0},
        {"BackupInsertIfAbsent", [](auto& db) { return BackupInsertIfAbsent(db, Record("/a")); },
         "backuplist", 1},
        {"BackupInsertAll", [&](auto& db) { return BackupInsertAll(db, batch, kSuccessPending); },
         "backuplist", 2},
        {"BackupUpdateTimes",
         [](auto& db) { return BackupUpdateTimes(db, kAccount, DigestOf("/a"), 1, 2, -1); },
         "backuplist", 0},
        {"BackupSetResult",
         [](auto& db) { return BackupSetResult(db, kAccount, DigestOf("/a"), 0, "f"); },
         "backuplist", 0},
        {"BackupDeleteAccount", [](auto& db) { return BackupDeleteAccount(db, kAccount); },
         "backuplist", 0},
        {"DownloadDelete", [](auto& db) { return DownloadDelete(db, 7); }, "downloadlist", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file named after its function. With a shared file, the first case would
        // make the table and the others would no longer test a missing one.
        const std::string db = (dir_ / (std::string(c.name) + ".db")).string();
        EXPECT_TRUE(c.write(db));
        // This also proves that the table exists: without it the count would not prepare, and
        // Column would return an empty list instead of "0".
        EXPECT_EQ(Column(raw(db), (std::string("select count(*) from ") + c.table).c_str()),
                  std::vector<std::string>{std::to_string(c.rows)});
    }
}

TEST_F(DatabaseTest, TablesAreCreatedWithTheirExactSchema) {
    std::string value;
    std::int64_t count = 0;
    DownloadBatch downloads;
    // One read per store makes the tables. Any of the store's functions would do, as the test
    // above shows for writes.
    ASSERT_TRUE(ConfigGetValue(config(), "LogIn_Username", value));
    ASSERT_TRUE(BackupCountFailed(backup(), kAccount, count));
    ASSERT_TRUE(DownloadSelect(download(), kAccount, downloads));

    // SQLite keeps the statement from the table's name on, with "CREATE TABLE" in front.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {config(),
         {"CREATE TABLE config(\t\t[KeyName] varchar(256) NOT NULL\t\t,[KeyValue] varchar(10240) "
          "NOT NULL\t\t,[KeyUser] varchar(64)\t\t)"}},
        {backup(),
         {"CREATE TABLE backuplist(\t\t[Id] INTEGER PRIMARY KEY NOT NULL\t\t,[Account] "
          "varchar(256) NOT NULL\t\t,[FileFullPath] VARCHAR(512) NOT NULL\t\t,[PathMD5] "
          "varchar(128) NOT NULL\t\t,[CreateTime] float NOT NULL\t\t,[ModifyTime] float NOT "
          "NULL\t\t,[FileMD5] VARCHAR(128) NOT NULL\t\t,[Success] INTEGER NOT NULL DEFAULT "
          "-1\t\t)",
          "CREATE INDEX [index_backup_id] On [backuplist] ([Id] )",
          "CREATE INDEX [index_backup_Account] On [backuplist] ([Account] )",
          "CREATE INDEX [index_backup_PathMD5] On [backuplist] ([PathMD5] )",
          "CREATE INDEX [index_backup_FileMD5] On [backuplist] ([FileMD5] )"}},
        {download(),
         {"CREATE TABLE downloadlist(\t\t[Id] INTEGER PRIMARY KEY NOT NULL\t\t,[Account] "
          "varchar(256) NOT NULL\t\t,[FileFullPath] VARCHAR(512) NOT NULL\t\t,[Format] "
          "varchar(128) NOT NULL\t\t,[Name] varchar(512) NOT NULL\t\t,[FileLocalPath] "
          "VARCHAR(512) NOT NULL\t\t)",
          "CREATE INDEX [index_download_id] On [downloadlist] ([Id] )",
          "CREATE INDEX [index_download_account] On [downloadlist] ([Account] )"}},
    };
    for (const auto& [path, expected] : cases) {
        // Rows of sqlite_master come in order of creation, so the table must be made before its
        // indexes and these in the listed order. An INTEGER PRIMARY KEY is the rowid itself and
        // has no automatic index, so no extra row appears. The tabs count too, since the text is
        // compared exactly.
        EXPECT_EQ(Column(raw(path), "select sql from sqlite_master order by rowid"), expected);
    }
}

TEST_F(DatabaseTest, OddPathsKeepTheirBytesThroughEveryOperation) {
    createTables();
    // A quote would end an SQL literal if the path were pasted into the statement, and the bytes
    // \xff, \xfe and \x80 are not valid UTF-8 here, so any conversion on the way would change
    // them.
    for (const std::string path :
         {"/home/me/it's.txt", "/home/me/bad\xff\xfe name.txt", "/home/me/O'Brien\x80/x.jpg"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(BackupInsertIfAbsent(backup(), Record(path, kSuccessPending, 45000.1234567)));
        // The digest is already present, so this call succeeds without writing. Its create time is
        // 45000.5, and the check below still finds the time of the first insert.
        ASSERT_TRUE(BackupInsertIfAbsent(backup(), Record(path)));
        BackupBatch pending;
        ASSERT_TRUE(BackupSelectPending(backup(), kAccount, pending));
        ASSERT_EQ(pending.count(path), 1u);
        EXPECT_EQ(pending[path].pathMd5, DigestOf(path));
        // 45000.1234567 is stored with six decimals and so comes back as 45000.123457.
        EXPECT_EQ(pending[path].createTime, 45000.123457);
        EXPECT_EQ(paths().count(path), 1u);

        ASSERT_TRUE(BackupSetResult(backup(), kAccount, DigestOf(path), 404, "md5'x"));
        BackupBatch failed;
        ASSERT_TRUE(BackupSelectFailed(backup(), kAccount, failed));
        EXPECT_EQ(failed[path].success, 404);
        EXPECT_EQ(failed[path].fileMd5, "md5'x");

        // The new path ends in another quote and a lead byte with nothing after it, so the move
        // has to keep odd bytes as well.
        const std::string moved = path + "'\xc3";
        ASSERT_TRUE(
            BackupMovePath(backup(), kAccount, DigestOf(path), moved, DigestOf(moved), 1, 2));
        EXPECT_FALSE(BackupExists(backup(), kAccount, DigestOf(path)));
        EXPECT_TRUE(BackupExists(backup(), kAccount, DigestOf(moved)));
        // The row had failed with 404. Moving it makes it pending again, so the file is due for
        // upload under its new path.
        EXPECT_EQ(successOf(moved), kSuccessPending);

        ASSERT_TRUE(BackupDeleteByPath(backup(), kAccount, DigestOf(moved)));
        EXPECT_FALSE(BackupExists(backup(), kAccount, DigestOf(moved)));
    }
}

TEST_F(DatabaseTest, SyncBatchResetsOnlyRowsWhoseTimesMovedBeyondTolerance) {
    createTables();
    struct Case {
        double createShift, modifyShift;
        int expected;
    };
    // The tolerance lies between the two shifts: 45000.500005 against a stored 45000.5 counts as
    // the same time, 45000.50002 does not. Either time alone is enough for a reset, and so is a
    // move backwards.
    const std::vector<Case> cases = {{0.000005, 0, kSuccessUploaded},
                                     {0, 0.000005, kSuccessUploaded},
                                     {0.00002, 0, kSuccessPending},
                                     {0, -0.00002, kSuccessPending}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string path = "/home/me/file" + std::to_string(i);
        ASSERT_TRUE(BackupInsertIfAbsent(backup(), Record(path, kSuccessUploaded)));
        const BackupRecord stored = Record(path);
        // The batch record says uploaded as well, so a pending result can come only from the
        // comparison of times, not from copying the record.
        BackupBatch batch = {
            {path, Record(path, kSuccessUploaded, stored.createTime + cases[i].createShift,
                          stored.modifyTime + cases[i].modifyShift)}};
        ASSERT_TRUE(BackupSyncBatch(backup(), batch));
        EXPECT_TRUE(batch.empty());
        EXPECT_EQ(successOf(path), cases[i].expected) << i;
    }

    // SQLite creates a missing file but not a missing directory, so the open fails. The batch must
    // then stay with the caller, who still has the only copy of these changes.
    BackupBatch kept = {{"/x", Record("/x")}};
    EXPECT_FALSE(BackupSyncBatch((dir_ / "missing" / "b.db").string(), kept));
    EXPECT_EQ(kept.size(), 1u);
}

// A batch is written whole or not at all: a row the database refuses part way leaves none
// of the others behind, so the fallback that inserts the batch as it is makes no duplicates.
TEST_F(DatabaseTest, SyncBatchRefusedPartWayLeavesNoRow) {
    createTables();
    // raise(abort) undoes just the refused statement and leaves the transaction open. Rows written
    // earlier in the batch therefore disappear only if BackupSyncBatch rolls back the whole
    // transaction.
    Exec(raw(backup()),
         "create trigger refuse before insert on backuplist when new.FileFullPath = '/b' "
         "begin select raise(abort, 'refused'); end;");
    BackupBatch batch = {{"/a", Record("/a")}, {"/b", Record("/b")}, {"/c", Record("/c")}};
    std::int64_t added = 0;
    EXPECT_FALSE(BackupSyncBatch(backup(), batch, &added));
    EXPECT_EQ(batch.size(), 3u);
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(paths().empty());

    Exec(raw(backup()), "drop trigger refuse;");
    // The batch that was refused is passed again as it stands. It must give exactly three new
    // rows, with none left over from the first attempt.
    ASSERT_TRUE(BackupSyncBatch(backup(), batch, &added));
    EXPECT_EQ(added, 3);
    EXPECT_EQ(paths(), (std::set<std::string>{"/a", "/b", "/c"}));
}

// An outcome kept while the database refused it lands only on a row that did not change
// since: a row made pending again with new times keeps waiting.
TEST_F(DatabaseTest, ResultIfUnchangedLeavesChangedRowsAlone) {
    createTables();
    struct Case {
        double createShift, modifyShift;
        int expected;
    };
    const std::vector<Case> cases = {{0, 0, kSuccessUploaded},
                                     {0.000005, 0, kSuccessUploaded},
                                     {0.00002, 0, kSuccessPending},
                                     {0, 0.5, kSuccessPending}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string path = "/home/me/kept" + std::to_string(i);
        // Stands for the record as it was when the upload began. The update below then plays a
        // change made to the file in the meantime.
        const BackupRecord uploaded = Record(path);
        ASSERT_TRUE(BackupInsertIfAbsent(backup(), uploaded));
        ASSERT_TRUE(BackupUpdateTimes(backup(), kAccount, DigestOf(path),
                                      uploaded.createTime + cases[i].createShift,
                                      uploaded.modifyTime + cases[i].modifyShift, kSuccessPending));
        // Returns true even when the times differ and nothing is written. With a modify time moved
        // from 45001.25 to 45001.75, the result is dropped and the row stays pending; a shift of
        // 0.000005 still counts as unchanged.
        ASSERT_TRUE(BackupSetResultIfUnchanged(backup(), uploaded, kSuccessUploaded, "md5"));
        EXPECT_EQ(successOf(path), cases[i].expected) << i;
    }
}

// A pass over a large account reads it a page at a time: every pending row of the account
// exactly once, nothing else.
TEST_F(DatabaseTest, PendingPagesCoverEachPendingRowOnce) {
    BackupBatch batch;
    for (int i = 0; i < 7; ++i) {
        const std::string path = "/home/me/f" + std::to_string(i);
        batch[path] = Record(path, 0);
    }
    std::int64_t count = 0;
    BackupCountPending(backup(), kAccount, count);  // makes the table
    ASSERT_TRUE(BackupInsertAll(backup(), batch, kSuccessPending));
    // Leaves a gap in the middle of the ids, so a page has to skip a row and still take its full
    // share of pending ones.
    BackupSetSuccess(backup(), kAccount, DigestOf("/home/me/f3"), kSuccessUploaded);
    BackupBatch other = {{"/home/you/x", Record("/home/you/x", 0, 45000.5, 45001.25, "other")}};
    ASSERT_TRUE(BackupInsertAll(backup(), other, kSuccessPending));

    std::vector<std::string> seen;
    std::int64_t after = 0;
    // The test never changes after itself; BackupSelectPendingPage moves it past the rows it
    // returned. Six pending rows at two a page take three pages and an empty one, and the bound of
    // ten ends the loop if the position ever stops moving.
    for (int pages = 0; pages < 10; ++pages) {
        BackupBatch page;
        ASSERT_TRUE(BackupSelectPendingPage(backup(), kAccount, after, 2, page));
        if (page.empty()) break;
        EXPECT_LE(page.size(), 2u);
        for (const auto& [path, record] : page) seen.push_back(path);
    }
    // A vector keeps repeats, so a row returned by two pages would show here. Sorting takes the
    // order of the pages out of the comparison.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"/home/me/f0", "/home/me/f1", "/home/me/f2",
                                              "/home/me/f4", "/home/me/f5", "/home/me/f6"}));
}

TEST_F(DatabaseTest, InsertAllKeepsTheBatchAndUsesTheGivenSuccess) {
    createTables();
    // Both records hold 7, so the count of two pending rows is reached only if the success
    // argument replaces the record's own.
    const BackupBatch batch = {{"/a", Record("/a", 7)}, {"/b", Record("/b", 7)}};
    ASSERT_TRUE(BackupInsertAll(backup(), batch, kSuccessPending));
    std::int64_t count = 0;
    ASSERT_TRUE(BackupCountPending(backup(), kAccount, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(batch.size(), 2u);
}

TEST_F(DatabaseTest, DeleteUnderFolderTakesOnlyUnuploadedRowsOfThatExactFolder) {
    createTables();
    struct Case {
        std::string folder;
        std::vector<std::pair<std::string, int>> rows;
        std::set<std::string> survivors;
    };
    // Pending and failed rows below the folder go, uploaded and ignored ones stay. The names rule
    // out looser matching: "photos2" shares the prefix without the slash, "Photos" differs in
    // case, and "_" and "%" are wildcards in LIKE, which would also take "/axb/y" for "/a_b/". The
    // last case differs in a single byte that is not valid UTF-8.
    const std::vector<Case> cases = {
        {"/home/me/photos/",
         {{"/home/me/photos/a.jpg", kSuccessPending},
          {"/home/me/photos/sub/b.jpg", 404},
          {"/home/me/photos/c.jpg", kSuccessUploaded},
          {"/home/me/photos/d.jpg", kSuccessIgnored},
          {"/home/me/photos2/e.jpg", kSuccessPending},
          {"/home/me/Photos/f.jpg", kSuccessPending},
          {"/home/me/photos", kSuccessPending}},
         {"/home/me/photos/c.jpg", "/home/me/photos2/e.jpg", "/home/me/Photos/f.jpg",
          "/home/me/photos"}},
        {"/a_b/", {{"/a_b/x", kSuccessPending}, {"/axb/y", kSuccessPending}}, {"/axb/y"}},
        {"/100%/",
         {{"/100%/x", kSuccessPending}, {"/100x/y", 500}, {"/100%more/z", kSuccessPending}},
         {"/100x/y", "/100%more/z"}},
        {"/it's\xff/", {{"/it's\xff/x", kSuccessPending}, {"/it's\xfe/y", 1}}, {"/it's\xfe/y"}},
    };
    // The two delete functions must agree on every case. The first takes a set of folders ending
    // in a slash and empties it on success, the second a single folder without the slash.
    for (const bool several : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.folder);
            ASSERT_TRUE(BackupDeleteAccount(backup(), kAccount));
            for (const auto& [path, success] : c.rows) {
                ASSERT_TRUE(BackupInsertIfAbsent(backup(), Record(path, success)));
            }
            const std::string other = c.folder + "other-account.txt";
            // Lies in the very folder being deleted, so only the check of the account can keep it.
            ASSERT_TRUE(BackupInsertIfAbsent(backup(), Record(other, -1, 1, 1, "bob")));
            if (several) {
                std::set<std::string> folders = {c.folder};
                ASSERT_TRUE(BackupDeleteUnderFolders(backup(), kAccount, folders));
                EXPECT_TRUE(folders.empty());
            } else {
                const std::string bare = c.folder.substr(0, c.folder.size() - 1);
                ASSERT_TRUE(BackupDeleteUnderFolder(backup(), kAccount, bare));
            }
            EXPECT_EQ(paths(), c.survivors);
            EXPECT_EQ(paths("bob").count(other), 1u);
            // The next case starts by clearing only kAccount, so this row has to be removed here.
            ASSERT_TRUE(BackupDeleteAccount(backup(), "bob"));
        }
    }
}

TEST_F(DatabaseTest, ConfigValuesAndPairs) {
    createTables();
    // A pair is stored as user, bar and value. The split is at the first bar, so "bob|/srv/a|b/"
    // gives "bob" and "/srv/a|b/", and text without a bar is all value with no user.
    ASSERT_TRUE(ConfigInsert(config(), "Backup_Folder", "alice|/home/alice/work/"));
    ASSERT_TRUE(ConfigInsert(config(), "Backup_Folder", "bob|/srv/a|b/"));
    ASSERT_TRUE(ConfigInsert(config(), "Backup_Folder", "/no/user/"));
    ASSERT_TRUE(ConfigInsert(config(), "LogIn_Password", ""));
    ASSERT_TRUE(ConfigInsert(config(), "LogIn_Username", "first"));
    // A key may have several rows, as inserting does not replace. ConfigGetValue returns the
    // earliest, and "second" appears only once "first" is deleted.
    ASSERT_TRUE(ConfigInsert(config(), "LogIn_Username", "second"));

    std::multimap<std::string, std::string> pairs;
    ASSERT_TRUE(ConfigGetPairs(config(), "Backup_Folder", pairs));
    EXPECT_EQ(pairs, (std::multimap<std::string, std::string>{
                         {"alice", "/home/alice/work/"}, {"bob", "/srv/a|b/"}, {"", "/no/user/"}}));

    const std::vector<std::pair<std::string, std::string>> reads = {
        {"LogIn_Username", "first"}, {"LogIn_Password", ""}, {"Disk_Map", ""}};
    for (const auto& [key, expected] : reads) {
        // Filled beforehand so that a call which leaves the value alone is caught. Disk_Map has no
        // row, and reading it still succeeds and overwrites the old text.
        std::string value = "left from before";
        ASSERT_TRUE(ConfigGetValue(config(), key, value));
        EXPECT_EQ(value, expected) << key;
    }

    std::string value;
    // The three deletes widen step by step: one value of a key, then all rows of a key, then the
    // whole table.
    ASSERT_TRUE(ConfigDelete(config(), "LogIn_Username", "first"));
    ASSERT_TRUE(ConfigGetValue(config(), "LogIn_Username", value));
    EXPECT_EQ(value, "second");
    ASSERT_TRUE(ConfigDelete(config(), "Backup_Folder", ""));
    pairs.clear();
    ASSERT_TRUE(ConfigGetPairs(config(), "Backup_Folder", pairs));
    EXPECT_TRUE(pairs.empty());
    ASSERT_TRUE(ConfigDelete(config(), "", ""));
    EXPECT_TRUE(Column(raw(config()), "select KeyName from config").empty());

    EXPECT_FALSE(ConfigGetValue((dir_ / "missing" / "config.db").string(), "Disk_Map", value));
}

TEST_F(DatabaseTest, DownloadRowsAreReadByIdAndDeleted) {
    DownloadBatch rows;
    ASSERT_TRUE(DownloadSelect(download(), kAccount, rows));
    EXPECT_TRUE(rows.empty());
    Exec(raw(download()),
         "insert into downloadlist values(7, 'alice', '/box/a.jpg', 'jpg', 'a', '/home/a.jpg');"
         "insert into downloadlist values(9, 'bob', '/box/b.jpg', 'jpg', 'b', '/home/b.jpg');");

    ASSERT_TRUE(DownloadSelect(download(), kAccount, rows));
    // Has to hold before the lookups below. The rows are keyed by their Id, so 7 is the table's
    // number and not a position.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[7].fileFullPath, "/box/a.jpg");
    EXPECT_EQ(rows[7].format, "jpg");
    EXPECT_EQ(rows[7].name, "a");
    EXPECT_EQ(rows[7].fileLocalPath, "/home/a.jpg");

    // No row has Id 8. Deleting it reports success and leaves both rows in place.
    EXPECT_TRUE(DownloadDelete(download(), 8));
    EXPECT_EQ(Column(raw(download()), "select Id from downloadlist").size(), 2u);
    EXPECT_TRUE(DownloadDelete(download(), 7));
    EXPECT_EQ(Column(raw(download()), "select Id from downloadlist"),
              std::vector<std::string>{"9"});
}

TEST_F(DatabaseTest, DroppedTableIsCreatedAgain) {
    createTables();
    std::int64_t count = 0;
    std::string value;
    ASSERT_TRUE(BackupInsertIfAbsent(backup(), Record("/a")));
    ASSERT_TRUE(ConfigInsert(config(), "Disk_Map", "x"));

    // The drop comes from another connection, after the store has already used this table. A read,
    // an insert and an update each meet the loss in turn, and each must make the table again and
    // then do its own work.
    Exec(raw(backup()), "drop table backuplist");
    ASSERT_TRUE(BackupCountPending(backup(), kAccount, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(hasTable(backup(), "backuplist"));

    Exec(raw(backup()), "drop table backuplist");
    EXPECT_TRUE(BackupInsertIfAbsent(backup(), Record("/b")));
    EXPECT_EQ(paths(), std::set<std::string>{"/b"});

    Exec(raw(backup()), "drop table backuplist");
    // The row went with the table, so the update matches nothing. It still returns true and leaves
    // an empty table behind.
    EXPECT_TRUE(BackupSetSuccess(backup(), kAccount, DigestOf("/b"), 0));
    EXPECT_TRUE(hasTable(backup(), "backuplist"));

    Exec(raw(config()), "drop table config");
    ASSERT_TRUE(ConfigGetValue(config(), "Disk_Map", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(hasTable(config(), "config"));
}

TEST_F(DatabaseTest, RemovedFileIsStartedAfresh) {
    createTables();
    ASSERT_TRUE(BackupInsertIfAbsent(backup(), Record("/a")));
    // The side files go too, since they belong to the removed database. On POSIX systems a
    // connection that is still open would go on with the unlinked file, and its rows would be out
    // of reach for anyone opening the path.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(backup() + suffix);
    std::int64_t count = -1;
    ASSERT_TRUE(BackupCountPending(backup(), kAccount, count));
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(BackupInsertIfAbsent(backup(), Record("/b")));
    // paths() opens the file by name, so it sees "/b" only if the store went over to the new file.
    EXPECT_EQ(paths(), std::set<std::string>{"/b"});
}

// backuplist.db as earlier releases left it: rows keyed by the former PathMd5, under which
// a name outside the code page had its own bytes as key, which are often the GBK text of
// another name. Opening it rekeys those rows once; the file then carries the mark.
TEST_F(DatabaseTest, RowsKeyedInTheFormerFormAreRekeyedWhenTheFileOpens) {
    const std::string earlier = (dir_ / "earlier.db").string();
    const SqliteHandle db = raw(earlier);
    // Making the table by hand leaves user_version at SQLite's default of 0, so the file is not
    // yet marked as rekeyed.
    Exec(db, kBackupTableSql);
    for (const char* sql : kBackupIndexSql) Exec(db, sql);
    // The texts are pasted into the statement, so none of them may contain a quote.
    const auto insert = [&](const std::string& account, const std::string& path,
                            const std::string& key) {
        Exec(db,
             "insert into backuplist(Account, FileFullPath, PathMD5, CreateTime, ModifyTime, "
             "FileMD5, Success) values('" +
                 account + "', '" + path + "', '" + key + "', 1, 2, '', 0)");
    };
    struct Row {
        std::string account, path, key, keyAfterOpening;
    };
    const std::string outside = "/home/me/ő.txt", emoji = "/home/bob/😀.txt";
    const std::string twice = "/home/me/😁.txt";
    // The first two rows hold the former key and must change, for both accounts. Rows that already
    // have the current key stay as they are, and so does "another key", which is neither form of
    // its path's key.
    const std::vector<Row> rows = {
        {kAccount, outside, FormerPathMd5(outside), PathMd5(outside)},
        {"bob", emoji, FormerPathMd5(emoji), PathMd5(emoji)},
        {kAccount, "/home/me/艖.txt", PathMd5("/home/me/艖.txt"), PathMd5("/home/me/艖.txt")},
        {kAccount, "/home/me/a.txt", PathMd5("/home/me/a.txt"), PathMd5("/home/me/a.txt")},
        {kAccount, "/home/me/ű.txt", "another key", "another key"},
        // Written with the new key while the file was not yet rekeyed: that row stays.
        {kAccount, twice, PathMd5(twice), PathMd5(twice)},
    };
    for (const Row& row : rows) insert(row.account, row.path, row.key);
    // Has the same path as the last row above but the former key. Rekeying it would give two rows
    // with one key, so it must be dropped: seven rows go in and six are expected.
    insert(kAccount, twice, FormerPathMd5(twice));

    // The first store call on this file, and so the one that rekeys it. The lookup uses the new
    // key and can succeed only if the rekeying comes before the query.
    EXPECT_TRUE(BackupExists(earlier, kAccount, PathMd5(outside)));
    std::vector<std::string> expected;
    for (const Row& row : rows) expected.push_back(row.path + " " + row.keyAfterOpening);
    const char* const listSql = "select FileFullPath || ' ' || PathMD5 from backuplist order by Id";
    EXPECT_EQ(Column(db, listSql), expected);
    EXPECT_EQ(Column(db, "PRAGMA user_version"), std::vector<std::string>{"1"});

    // Marked files are not read again: a row keyed the former way afterwards stays so.
    insert(kAccount, "/home/me/ő2.txt", FormerPathMd5("/home/me/ő2.txt"));
    expected.push_back("/home/me/ő2.txt " + FormerPathMd5("/home/me/ő2.txt"));
    // A new thread does the lookup so that the file is opened once more, and join lets it finish
    // before the rows are read. Its answer does not matter.
    std::jthread([&] { BackupExists(earlier, kAccount, ""); }).join();
    EXPECT_EQ(Column(db, listSql), expected);

    // A table made by this release holds the current forms from its start.
    createTables();
    EXPECT_EQ(Column(raw(backup()), "PRAGMA user_version"), std::vector<std::string>{"1"});
}

// The last connection to close checkpoints and removes the WAL under an exclusive lock, which
// a reader opening the file at that moment waits out a whole pause: a worker's thread that
// ends while the file is held open leaves that to the holder. Workers starting together on
// a new file would all find its table missing.
TEST_F(DatabaseTest, AFileHeldOpenKeepsItsWalWhileWorkersComeAndGo) {
    const std::string wal = backup() + "-wal";
    // Joining before the return means that the thread, with any connection it kept for itself, is
    // gone when the caller looks for the WAL.
    const auto workerWrites = [&](const std::string& path) {
        std::jthread([&] { EXPECT_TRUE(BackupInsertIfAbsent(backup(), Record(path))); }).join();
    };
    workerWrites("/first");
    EXPECT_FALSE(fs::exists(wal));
    {
        const DbKeepOpen held(backup(), DbTable::Backup);
        workerWrites("/second");
        EXPECT_TRUE(fs::exists(wal));
        // Reads through yet another connection while the WAL is still there, so rows not yet moved
        // into the main file must be visible as well.
        EXPECT_EQ(paths(), (std::set<std::string>{"/first", "/second"}));
    }
    // The end of the block closed the last connection, and its checkpoint must have kept both
    // rows.
    EXPECT_FALSE(fs::exists(wal));
    EXPECT_EQ(paths(), (std::set<std::string>{"/first", "/second"}));

    // Held from its start, a new file has its table before any worker looks for it.
    const DbKeepOpen held(download(), DbTable::Download);
    // No store function has touched this file. The table comes from the DbKeepOpen object alone,
    // which is told by DbTable::Download which one to make.
    EXPECT_TRUE(hasTable(download(), "downloadlist"));
}

TEST_F(DatabaseTest, ConcurrentWritersLoseNothing) {
    createTables();
    constexpr int kRowsPerThread = 500;
    const auto writer = [&](const std::string& name) {
        for (int i = 0; i < kRowsPerThread; ++i) {
            const std::string path = "/" + name + "/" + std::to_string(i);
            while (!BackupInsertIfAbsent(backup(), Record(path))) std::this_thread::sleep_for(1ms);
            // False means that the other writer kept the database busy, so the call is repeated
            // until it lands. The values i + 1 run from 1 to 500 and never reach 0, which stands
            // for uploaded, so each row ends up as failed.
            while (!BackupSetSuccess(backup(), kAccount, DigestOf(path), i + 1)) {
                std::this_thread::sleep_for(1ms);
            }
        }
    };
    { std::jthread first(writer, "one"), second(writer, "two"); }
    std::int64_t count = 0;
    ASSERT_TRUE(BackupCountFailed(backup(), kAccount, count));
    // Two writers with 500 rows each make 1000. A lost insert or a lost result would lower the
    // count.
    EXPECT_EQ(count, 2 * kRowsPerThread);

    // Another process holding the write lock makes a writer wait, not skip its statement.
    const SqliteHandle holder = raw(backup());
    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write
    // and leave nothing for the other thread to run into.
    Exec(holder, "BEGIN IMMEDIATE TRANSACTION;");
    bool written = false;
    std::jthread waiting(
        [&] { written = BackupSetResult(backup(), kAccount, DigestOf("/one/0"), 0, "f"); });
    // Gives the thread time to reach the lock. Its call has to outlast this pause and succeed
    // after the COMMIT.
    std::this_thread::sleep_for(500ms);
    Exec(holder, "COMMIT;");
    // written is a plain bool set by the other thread, so it may be read only after the join.
    waiting.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(successOf("/one/0"), kSuccessUploaded);
}

}  // namespace
}  // namespace zorvane
