// The error report against the box stack: rows that failed for real, what retry and
// ignore make of them, and what the engine sends afterwards.

#include <gtest/gtest.h>

#include "backup/error_report.h"
#include "backup_fixture.h"

namespace zorvane {
namespace {

class Report : public Backup {
protected:
    // Two files whose upload the box refused with 500.
    void failTwoFiles() {
        docs = userFolder("Docs");
        WriteFile(docs + "/a.txt", "one");
        WriteFile(docs + "/b c.txt", "two");
        stack.davFault("500");
        runUntilIdle();
        stack.davFault("");
        ASSERT_EQ(states(),
                  (std::map<std::string, int>{{docs + "/a.txt", 500}, {docs + "/b c.txt", 500}}));
    }

    BackupCounts counts() {
        BackupCounts result;
        BackupCountStates(app.backupDb(), app.userName, result);
        return result;
    }

    std::string docs;
};

// The page starts the upload once the report closed with a change.
TEST_F(Report, RetryAllThenCloseSendsTheFiles) {
    failTwoFiles();
    BackupEngine engine(account(), session, folders(), settings, page, timing);
    ErrorReport report(app.backupDb(), app.userName);
    ASSERT_EQ(report.rows().size(), 2u);
    EXPECT_EQ(report.rows()[0].reason, "未知错误：500");
    report.retryAll();
    ASSERT_TRUE(report.close());
    engine.startUpload();
    ASSERT_TRUE(engine.waitUntilIdle(60s));
    EXPECT_EQ(ReadFile(onBox(docs + "/a.txt")), "one");
    EXPECT_EQ(ReadFile(onBox(docs + "/b c.txt")), "two");
    EXPECT_EQ(counts().uploaded, 2);
}

// Ignored files stay off the box through later scans until they change.
TEST_F(Report, IgnoredFilesAreNotSentAgainUntilTheyChange) {
    failTwoFiles();
    {
        ErrorReport report(app.backupDb(), app.userName);
        report.ignoreAll();
        EXPECT_FALSE(report.close());
    }
    runUntilIdle();
    EXPECT_FALSE(fs::exists(onBox(docs + "/a.txt")));
    EXPECT_FALSE(fs::exists(onBox(docs + "/b c.txt")));
    EXPECT_EQ(counts().ignored, 2);
    EXPECT_TRUE(ErrorReport(app.backupDb(), app.userName).rows().empty());

    fs::last_write_time(docs + "/a.txt", fs::last_write_time(docs + "/a.txt") + 5s);
    runUntilIdle();
    EXPECT_EQ(ReadFile(onBox(docs + "/a.txt")), "one");
    EXPECT_FALSE(fs::exists(onBox(docs + "/b c.txt")));
}

}  // namespace
}  // namespace zorvane
