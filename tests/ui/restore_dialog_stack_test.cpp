// The restore dialog against the box stack's cloud: the password typed again and Enter
// send one work order, whatever else the user presses meanwhile; the cloud's answer is the
// dialog's result, and "X" drops it.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

#include "box_stack.h"
#include "foundation/digest.h"
#include "temp_folder.h"
#include "ui/cloud/restore_dialog.h"
#include "widget_probe.h"

namespace zorvane::ui {
namespace {

using zorvane::testing::BoxStack;

constexpr int kPatienceMs = 30000;

class RestoreDialogStack : public ::testing::Test {
protected:
    RestoreDialogStack()
        : stack(BoxStack::Get()), settings(stack.settings()), app(stack.signedIn(folder.path())) {
        stack.resetState();
        stack.resetLog();
    }
    ~RestoreDialogStack() override {
        dialog.reset();
        stack.resetState();
    }

    // The cloud answers work orders after `delayMs`, or at once.
    void answerAfter(int delayMs) {
        nlohmann::json state = stack.state();
        state["faults"]["cloud"]["addflow.json"] = {{"delayMs", delayMs}};
        stack.setState(state);
    }

    void open() {
        dialog = std::make_unique<RestoreDialog>(app, settings);
        ended = std::make_unique<QSignalSpy>(dialog.get(), &QDialog::finished);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        password = Named<QLineEdit>(dialog.get(), QStringLiteral("密码"));
        confirm = Named<QPushButton>(dialog.get(), QStringLiteral("确定"));
        ASSERT_NE(password, nullptr);
        ASSERT_NE(confirm, nullptr);
    }

    void type(const std::string& text) { QTest::keyClicks(password, QString::fromStdString(text)); }
    void enter() { QTest::keyClick(password, Qt::Key_Return); }

    std::vector<testing::LoggedRequest> orders() const {
        std::vector<testing::LoggedRequest> found;
        for (auto& request : stack.log())
            if (request.command == "addflow.json") found.push_back(std::move(request));
        return found;
    }

    BoxStack& stack;
    zorvane::testing::TempFolder folder;
    Settings settings;
    AppState app;
    std::unique_ptr<RestoreDialog> dialog;
    std::unique_ptr<QSignalSpy> ended;
    QLineEdit* password = nullptr;
    QPushButton* confirm = nullptr;
};

TEST_F(RestoreDialogStack, EnterSubmitsOnceAndTheCloudReceivedTheOrder) {
    answerAfter(1500);
    open();
    enter();  // nothing typed: nothing sent
    EXPECT_TRUE(confirm->isEnabled());
    type(stack.var("ZV_PASSWORD"));
    enter();
    EXPECT_FALSE(confirm->isEnabled());
    enter();  // while the order is on its way
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(ended->count(), 0);  // still submitting: the presses above met a running order
    ASSERT_TRUE(WaitUntil([&] { return ended->count() == 1; }, kPatienceMs));
    EXPECT_EQ(ended->first().first().toInt(), QDialog::Accepted);
    EXPECT_EQ(dialog->orderResult().outcome(), RestoreOrderOutcome::Accepted);
    EXPECT_EQ(RestoreOrderText(dialog->orderResult()), std::nullopt);
    EXPECT_EQ(orders().size(), 1u);
    EXPECT_EQ(stack.state()["cloud"]["workOrders"].size(), 1u);
}

// The digest sent is the typed password's, not the session's.
TEST_F(RestoreDialogStack, TheCloudsAnswerIsTheResult) {
    struct Case {
        std::string password;
        RestoreOrderOutcome outcome;
        std::optional<std::string> text;
    };
    for (const Case& c :
         {Case{stack.var("ZV_PASSWORD"), RestoreOrderOutcome::Accepted, std::nullopt},
          Case{"not the password", RestoreOrderOutcome::Refused, "密码错误"}}) {
        stack.resetLog();
        open();
        type(c.password);
        enter();
        ASSERT_TRUE(WaitUntil([&] { return ended->count() == 1; }, kPatienceMs)) << c.password;
        EXPECT_EQ(ended->first().first().toInt(), QDialog::Accepted) << c.password;
        EXPECT_EQ(dialog->orderResult().outcome(), c.outcome) << c.password;
        EXPECT_EQ(RestoreOrderText(dialog->orderResult()), c.text) << c.password;
        const auto sent = orders();
        ASSERT_EQ(sent.size(), 1u) << c.password;
        EXPECT_NE(sent[0].body.find("\"password\":\t\"" + Md5TextHex(c.password) + "\""),
                  std::string::npos)
            << sent[0].body;
    }
}

TEST_F(RestoreDialogStack, CloseDuringTheSubmissionDropsItsResult) {
    answerAfter(1500);
    open();
    type(stack.var("ZV_PASSWORD"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTest::mouseClick(Named<QPushButton>(dialog.get(), QStringLiteral("X")), Qt::LeftButton);
    ASSERT_EQ(ended->count(), 1);
    EXPECT_EQ(ended->first().first().toInt(), QDialog::Rejected);
    dialog.reset();  // the stopped order's worker ends with the window
}

}  // namespace
}  // namespace zorvane::ui
