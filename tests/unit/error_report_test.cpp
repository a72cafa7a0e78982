/*
 * Tests the report of failed uploads against a real database file. The fixture fills the file with
 * failed, waiting, sent and ignored rows plus one of another account. Tests open an ErrorReport on
 * it, retry or ignore rows by the MD5 of their path, close the report, and then read the resulting
 * state back through the store's own functions.
 */
#include "backup/error_report.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/backup_store.h"
#include "foundation/digest.h"
#include "temp_folder.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

constexpr char kAccount[] = "alice";

class ErrorReportTest : public ::testing::Test {
protected:
    // Four rows belong in alice's report: codes 403, 1011, 500 and 20001. The other four must stay
    // out, three because of their state and one because it is bob's, although it has failed as
    // well. The folder member is declared before db, so the path can be built from it.
    ErrorReportTest() : db(folder / "backuplist.db") {
        add("/home/me/Docs/a b.txt", 403);
        add("/home/me/Docs/locked.xlsx", 1011);
        add("/home/me/中文/宝.txt", 500);
        add("/top.txt", 20001);
        add("/home/me/Docs/waiting.txt", kSuccessPending);
        add("/home/me/Docs/sent.txt", kSuccessUploaded);
        add("/home/me/Docs/ignored.txt", kSuccessIgnored);
        add("/home/bob/failed.txt", 403, "bob");
    }

    void add(const std::string& path, int success, const std::string& account = kAccount) {
        std::int64_t count = 0;
        BackupCountPending(db, account, count);  // a read creates a missing table
        BackupBatch batch;
        // The row is keyed by the digest of its path; the same PathMd5 value is what the tests
        // later pass to retry, ignore and state().
        batch[path] = BackupRecord{account, path, PathMd5(path), 45000, 45000, "", success};
        ASSERT_TRUE(BackupInsertAll(db, batch, success));
    }

    // Ignored rows are neither failed nor pending: a row in neither list that still
    // exists is ignored here, as the tests upload nothing.
    int state(const std::string& path) {
        // Both selects add to the same batch, so one lookup covers failed and waiting rows and
        // gives their stored code.
        BackupBatch rows;
        BackupSelectFailed(db, kAccount, rows);
        BackupSelectPending(db, kAccount, rows);
        if (rows.contains(path)) return rows.at(path).success;
        // A row marked as uploaded would be taken for an ignored one here, so don't use this
        // helper on such rows.
        return BackupExists(db, kAccount, PathMd5(path)) ? kSuccessIgnored : kMissing;
    }

    // Differs from the codes the fixture stores, so a lost row can't pass for one of them.
    static constexpr int kMissing = -100;

    testing::TempFolder folder;
    const std::string db;
};

TEST_F(ErrorReportTest, FailedRowsOfTheAccountWithWhatTheirCodesMean) {
    const ErrorReport report(db, kAccount);
    // Rows are compared by position, so their order counts too. Codes without a text of their own
    // show the number in the reason, as 500 and 20001 do, and share one general advice. A file
    // directly below the root has an empty folder, not "/".
    const std::vector<ErrorReportRow> expected = {
        {"a b.txt", "/home/me/Docs", 403, "文件权限的问题",
         "文件名太长，含有不支持字符，文件权限的问题等，建议重启vu或者联系客服人员！",
         PathMd5("/home/me/Docs/a b.txt")},
        {"locked.xlsx", "/home/me/Docs", 1011, "共享错误", "建议退出程序或者重启电脑，重试！",
         PathMd5("/home/me/Docs/locked.xlsx")},
        {"宝.txt", "/home/me/中文", 500, "未知错误：500", "建议联系泽瓦管家客服人员，寻求帮助！",
         PathMd5("/home/me/中文/宝.txt")},
        {"top.txt", "", 20001, "未知错误：20001", "建议联系泽瓦管家客服人员，寻求帮助！",
         PathMd5("/top.txt")},
    };
    ASSERT_EQ(report.rows().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ErrorReportRow& row = report.rows()[i];
        const ErrorReportRow& want = expected[i];
        EXPECT_EQ(row.fileName, want.fileName) << i;
        EXPECT_EQ(row.folder, want.folder) << i;
        EXPECT_EQ(row.code, want.code) << i;
        EXPECT_EQ(row.reason, want.reason) << i;
        EXPECT_EQ(row.advice, want.advice) << i;
        EXPECT_EQ(row.pathMd5, want.pathMd5) << i;
    }
}

// The changed flag tells whether anything waits for upload once the report closed: each
// case starts without the fixture's waiting row, so only the report's writes count.
TEST_F(ErrorReportTest, ActionsLeaveTheReportAtOnceAndSetTheRowState) {
    const std::string one = "/home/me/Docs/locked.xlsx";
    struct Case {
        const char* name;
        // The lambdas below capture nothing and so convert to this plain function pointer; report
        // and digest are passed in.
        void (*act)(ErrorReport&, const std::string&);
        std::size_t rowsLeft;
        bool changed;
        int oneState, otherState;
    };
    // For "retry one", three of four rows stay listed, close() reports a change, locked.xlsx
    // becomes pending and "a b.txt" keeps 403. Ignoring queues nothing for upload, so its flag is
    // false.
    const Case cases[] = {
        {"retry all", [](ErrorReport& r, const std::string&) { r.retryAll(); }, 0, true,
         kSuccessPending, kSuccessPending},
        {"ignore all", [](ErrorReport& r, const std::string&) { r.ignoreAll(); }, 0, false,
         kSuccessIgnored, kSuccessIgnored},
        {"retry one", [](ErrorReport& r, const std::string& p) { EXPECT_TRUE(r.retry(p)); }, 3,
         true, kSuccessPending, 403},
        {"ignore one", [](ErrorReport& r, const std::string& p) { EXPECT_TRUE(r.ignore(p)); }, 3,
         false, kSuccessIgnored, 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file drops the fixture's rows and those of the previous case; the first
        // add() creates file and table anew.
        fs::remove(db);
        add("/home/me/Docs/a b.txt", 403);
        add(one, 1011);
        add("/home/me/中文/宝.txt", 500);
        add("/top.txt", 20001);
        ErrorReport report(db, kAccount);
        c.act(report, PathMd5(one));
        EXPECT_EQ(report.rows().size(), c.rowsLeft);
        for (const ErrorReportRow& row : report.rows()) EXPECT_NE(row.fileName, "locked.xlsx");
        EXPECT_FALSE(report.retry(PathMd5(one)));  // already out of the report
        // close() comes before the flag and the row states are checked, so that the report's
        // writes are done when state() reads the database.
        EXPECT_EQ(report.close(), c.changed);
        EXPECT_TRUE(report.allWritten());
        EXPECT_EQ(state(one), c.oneState);
        EXPECT_EQ(state("/home/me/Docs/a b.txt"), c.otherState);
    }
}

TEST_F(ErrorReportTest, UnknownPathIsNotInTheReport) {
    ErrorReport report(db, kAccount);
    // A waiting row, an ignored row, a failed row of another account, and a path without any row:
    // each is refused by both actions, and the four listed rows stay.
    for (const char* path : {"/home/me/Docs/waiting.txt", "/home/me/Docs/ignored.txt",
                             "/home/bob/failed.txt", "/nowhere"}) {
        EXPECT_FALSE(report.retry(PathMd5(path))) << path;
        EXPECT_FALSE(report.ignore(PathMd5(path))) << path;
    }
    EXPECT_EQ(report.rows().size(), 4u);
}

// A click whose write fails: the row has left the report, but stays failed in the
// database and comes back at the next opening.
TEST_F(ErrorReportTest, FailedWriteLeavesTheRowForNextTime) {
    ErrorReport report(db, kAccount);
    const std::string moved = folder / "moved.db";
    fs::rename(db, moved);
    // A directory in the place of the database file can't be opened as one, so the write fails
    // whatever the user's rights are. The real file waits under another name.
    fs::create_directory(db);
    report.ignoreAll();
    report.close();
    EXPECT_FALSE(report.allWritten());
    // The directory is still empty, so remove() takes it away and the untouched database can
    // return to its place.
    fs::remove(db);
    fs::rename(moved, db);
    // A new report reads the database again and finds the four rows that ignoreAll() had taken out
    // of the first one.
    EXPECT_EQ(ErrorReport(db, kAccount).rows().size(), 4u);
}

}  // namespace
}  // namespace zorvane
