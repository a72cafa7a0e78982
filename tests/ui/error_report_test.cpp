// The error report window over a backuplist.db with failed rows: what each row shows for
// its failure class, and what retry, ignore and their "all" forms leave in the database and
// tell the opener when "X" closes the window.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <map>
#include <memory>
#include <optional>

#include "foundation/backup_record.h"
#include "foundation/backup_store.h"
#include "foundation/digest.h"
#include "temp_folder.h"
#include "ui/report/error_report_dialog.h"
#include "ui/report/error_report_model.h"
#include "widget_probe.h"

namespace zorvane::ui {
namespace {

constexpr char kAccount[] = "alice";

struct Failure {
    std::string path;
    int code;
    QString reason;
    QString advice;
};

const std::vector<Failure>& Failures() {
    static const std::vector<Failure> failures = {
        {"/home/alice/文档/合同.doc", 401, "权限的问题",
         "账户不正确！建议重启vu或者联系客服人员！"},
        {"/home/alice/照片/a.jpg", 1011, "共享错误", "建议退出程序或者重启电脑，重试！"},
        {"/home/alice/b.txt", 500, "未知错误：500", "建议联系泽瓦管家客服人员，寻求帮助！"},
        {"/home/alice/大/c.iso", 413, "文件太大", "建议重试！"},
    };
    return failures;
}

class ErrorReportWindow : public ::testing::Test {
protected:
    ErrorReportWindow() {
        app.dataFolder = folder.path();
        app.userName = kAccount;
        for (const Failure& failure : Failures())
            EXPECT_TRUE(
                BackupInsertIfAbsent(app.backupDb(), {kAccount, failure.path, PathMd5(failure.path),
                                                      45000.5, 45001.25, "", failure.code}));
        // Another account's failure is never listed.
        EXPECT_TRUE(BackupInsertIfAbsent(
            app.backupDb(), {"bob", "/home/bob/x.txt", PathMd5("/home/bob/x.txt"), 1, 1, "", 500}));
    }

    void open(std::size_t expectedRows = Failures().size()) {
        dialog = std::make_unique<ErrorReportDialog>(
            app, [this](bool changed) { closedWith = changed; });
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        list = Named<QAbstractItemView>(dialog.get(), QStringLiteral("错误报告"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return rows() == static_cast<int>(expectedRows); }));
    }

    int rows() const { return list->model()->rowCount(); }

    // The row showing `path`, or -1.
    int rowOf(const std::string& path) const {
        for (int row = 0; row < rows(); ++row)
            if (list->model()->index(row, 0).data(ErrorReportModel::PathRole).toString() ==
                QString::fromStdString(path))
                return row;
        return -1;
    }

    // As a user: click the row, then one of the buttons laid over it.
    void actOnRow(const std::string& path, const QString& action) {
        const int row = rowOf(path);
        ASSERT_GE(row, 0) << path;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
        auto* button = Named<QPushButton>(dialog.get(), action);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return button->isVisible(); }));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void click(const QString& name) {
        auto* button = Named<QPushButton>(dialog.get(), name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void closeReport() {
        click(QStringLiteral("X"));
        ASSERT_TRUE(WaitUntil([&] { return closedWith.has_value(); }));
        EXPECT_FALSE(dialog->isVisible());
    }

    // Success of every row of the account, by path.
    std::map<std::string, int> stored() const {
        std::map<std::string, int> states;
        BackupBatch rows;
        EXPECT_TRUE(BackupSelectFailed(app.backupDb(), kAccount, rows));
        for (const auto& [path, record] : rows) states[path] = record.success;
        rows.clear();
        EXPECT_TRUE(BackupSelectPending(app.backupDb(), kAccount, rows));
        for (const auto& [path, record] : rows) states[path] = record.success;
        return states;
    }

    zorvane::testing::TempFolder folder;
    AppState app;
    std::unique_ptr<ErrorReportDialog> dialog;
    QAbstractItemView* list = nullptr;
    std::optional<bool> closedWith;
};

TEST_F(ErrorReportWindow, EachRowShowsFileFolderReasonAndAdviceOfItsFailureClass) {
    open();
    for (const Failure& failure : Failures()) {
        const int row = rowOf(failure.path);
        ASSERT_GE(row, 0) << failure.path;
        const std::size_t slash = failure.path.rfind('/');
        const auto shown = [&](int column) {
            return list->model()->index(row, column).data(Qt::DisplayRole).toString();
        };
        EXPECT_EQ(shown(ErrorReportModel::FileColumn),
                  QString::fromStdString(failure.path.substr(slash + 1) + "\n" +
                                         failure.path.substr(0, slash)));
        EXPECT_EQ(shown(ErrorReportModel::ReasonColumn), failure.reason + "\n" + failure.advice);
        EXPECT_EQ(shown(ErrorReportModel::ActionColumn), QStringLiteral("重试 忽略 打开"));
    }
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("  文件名称"));
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("  失败原因"));
    EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("  操 作"));
}

// The window is hidden by its base class after the dialog's own members are gone; a list
// with a layout still pending (as every new report leaves it) asks its model for rows then.
TEST_F(ErrorReportWindow, ClosingWithTheListsLayoutPendingReadsNoReportThatIsGone) {
    open();
    static_cast<QTableView*>(list)->verticalHeader()->reset();
    dialog.reset();
    EXPECT_FALSE(closedWith.has_value());
}

// Below the reason line (a 13 px line of 22 px) the advice wraps in its column: each row
// is tall enough for all of its lines.
TEST_F(ErrorReportWindow, EachRowShowsItsWholeAdvice) {
    open();
    QFont small = list->font();
    small.setPixelSize(11);
    const QFontMetrics metrics(small);
    const auto* table = static_cast<QTableView*>(list);
    const int textWidth = table->columnWidth(ErrorReportModel::ReasonColumn) - 14;
    for (const Failure& failure : Failures()) {
        const int row = rowOf(failure.path);
        ASSERT_GE(row, 0) << failure.path;
        const int adviceHeight =
            metrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, failure.advice)
                .height();
        EXPECT_GE(table->rowHeight(row), 12 + 22 + adviceHeight) << failure.path;
        EXPECT_EQ(list->model()
                      ->index(row, ErrorReportModel::ReasonColumn)
                      .data(Qt::ToolTipRole)
                      .toString(),
                  failure.advice);
    }
}

TEST_F(ErrorReportWindow, RetryOnARowMakesItPendingAndTheCloseTellsChanged) {
    open();
    const std::string retried = Failures()[1].path;
    actOnRow(retried, QStringLiteral("重试"));
    ASSERT_TRUE(WaitUntil([&] { return rows() == 3; }));
    EXPECT_EQ(rowOf(retried), -1);
    closeReport();
    EXPECT_EQ(closedWith, true);
    const auto states = stored();
    EXPECT_EQ(states.at(retried), kSuccessPending);
    EXPECT_EQ(states.at(Failures()[0].path), 401);
}

TEST_F(ErrorReportWindow, IgnoreOnARowTakesItOutForGood) {
    open();
    const std::string ignored = Failures()[2].path;
    actOnRow(ignored, QStringLiteral("忽略"));
    ASSERT_TRUE(WaitUntil([&] { return rows() == 3; }));
    EXPECT_EQ(rowOf(ignored), -1);
    closeReport();
    EXPECT_EQ(closedWith, false);
    const auto states = stored();
    EXPECT_EQ(states.count(ignored), 0u);  // neither failed nor pending
    EXPECT_EQ(states.size(), Failures().size() - 1);

    open(Failures().size() - 1);  // not listed again
    EXPECT_EQ(rowOf(ignored), -1);
}

// The labels the rows draw act on their own row without selecting it first.
TEST_F(ErrorReportWindow, ClickOnARowsDrawnRetryActsOnThatRow) {
    open();
    const std::string retried = Failures()[3].path;
    const QRect cell = list->visualRect(list->model()->index(rowOf(retried), 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + cell.width() / 6, cell.center().y()));
    ASSERT_TRUE(WaitUntil([&] { return rows() == 3; }));
    EXPECT_EQ(rowOf(retried), -1);
    closeReport();
    EXPECT_EQ(stored().at(retried), kSuccessPending);
}

// The rows arrive from the report's loader: the window is up and answering before the
// database was read.
TEST_F(ErrorReportWindow, ThousandsOfRowsLoadAfterTheWindowIsUp) {
    BackupBatch many;
    for (int i = 0; i < 3000; ++i) {
        const std::string path = "/home/alice/many/" + std::to_string(i) + ".txt";
        many[path] = {kAccount, path, PathMd5(path), 45000.5, 45001.25, "", 1004};
    }
    ASSERT_TRUE(BackupInsertAll(app.backupDb(), many, 1004));
    dialog =
        std::make_unique<ErrorReportDialog>(app, [this](bool changed) { closedWith = changed; });
    list = Named<QAbstractItemView>(dialog.get(), QStringLiteral("错误报告"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rows(), 0);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(WaitUntil([&] { return rows() == 3000 + static_cast<int>(Failures().size()); }));
    EXPECT_EQ(list->model()
                  ->index(rowOf("/home/alice/many/7.txt"), 0)
                  .data(ErrorReportModel::ReasonRole)
                  .toString(),
              QStringLiteral("已经打开太多的文件"));
    closeReport();
    EXPECT_EQ(closedWith, false);
}

TEST_F(ErrorReportWindow, RetryAllAndIgnoreAll) {
    struct Case {
        QString button;
        int leftState;
        bool changed;
    };
    for (const Case& c :
         {Case{"全部重试", kSuccessPending, true}, Case{"全部忽略", kSuccessIgnored, false}}) {
        for (const Failure& failure : Failures())
            ASSERT_TRUE(
                BackupSetSuccess(app.backupDb(), kAccount, PathMd5(failure.path), failure.code));
        closedWith.reset();
        open();
        click(c.button);
        ASSERT_TRUE(WaitUntil([&] { return rows() == 0; })) << c.button.toStdString();
        closeReport();
        EXPECT_EQ(closedWith, c.changed) << c.button.toStdString();
        const auto states = stored();
        for (const Failure& failure : Failures()) {
            const auto state = states.find(failure.path);
            if (c.leftState == kSuccessIgnored)
                EXPECT_EQ(state, states.end()) << failure.path;
            else
                EXPECT_EQ(state->second, c.leftState) << failure.path;
        }
    }
}

}  // namespace
}  // namespace zorvane::ui
