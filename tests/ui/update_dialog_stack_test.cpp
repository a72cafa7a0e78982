// The update dialog against the cloud of the box stack: what it shows for each answer of
// the update descriptor and the installer, and that closing it ends the check at once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "box_stack.h"
#include "temp_folder.h"
#include "ui/text.h"
#include "ui/update/update_dialog.h"

namespace zorvane::ui {
namespace {

using zorvane::testing::BoxStack;

constexpr char kInstaller[] = "ZorvaneSetup-2.3.0.0.run";
constexpr int kDeadlineMs = 20000;

template <typename T>
T* Named(const QWidget& root, const QString& name) {
    for (T* widget : root.findChildren<T*>())
        if (widget->accessibleName() == name) return widget;
    return nullptr;
}

QLabel* LabelShowing(const QWidget& root, const QString& text) {
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text) return label;
    return nullptr;
}

bool Shows(const QWidget& root, const QString& text) {
    return QTest::qWaitFor([&] { return LabelShowing(root, text) != nullptr; }, kDeadlineMs);
}

class UpdateDialogStack : public ::testing::Test {
protected:
    UpdateDialogStack()
        : stack(BoxStack::Get()),
          settings(stack.settings()),
          app(stack.signedIn(data.path())),
          published(stack.var("ZV_STACK") + "/update") {
        stack.resetState();
        stack.resetLog();
        mkdir(published.c_str(), 0755);
        std::ofstream(published + "/" + kInstaller) << "#!/bin/sh\n";
    }
    ~UpdateDialogStack() override {
        unlink((published + "/" + kInstaller).c_str());
        stack.resetState();
    }

    void offer(const nlohmann::json& descriptor) {
        nlohmann::json state = stack.state();
        state["cloud"]["update"] = {{"descriptor", descriptor}, {"installer", kInstaller}};
        stack.setState(state);
    }

    BoxStack& stack;
    zorvane::testing::TempFolder data;
    Settings settings;
    AppState app;
    const std::string published;
};

TEST_F(UpdateDialogStack, ShowsWhatTheCheckAndTheDownloadFound) {
    const nlohmann::json newer = {
        {"success", "true"}, {"version", "2.3.0.0"}, {"debug", "修复了备份\r\n加快了登录"}};
    nlohmann::json same = newer, badMd5 = newer;
    same["version"] = kProgramVersion;
    badMd5["md5"] = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* story;
        nlohmann::json descriptor;
        bool reachable;
        bool install;  // "立即升级" once the update is offered
        const char* status;
        const char* result;
        const char* notes;
    };
    const Case cases[] = {
        {"newer version", newer, true, false, kUpdateOfferedText, "", "修复了备份\n加快了登录"},
        {"same version", same, true, false, "", kUpdateUpToDateText, ""},
        {"cloud unreachable", newer, false, false, "", kUpdateFailedText, ""},
        {"installer with another MD5", badMd5, true, true, "", kUpdateRefusedText, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        offer(c.descriptor);
        Settings reached = settings;
        if (!c.reachable) reached.cloudPort = 1;
        UpdateDialog dialog(app, reached);
        dialog.start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("泽瓦管家-升级"));
        EXPECT_EQ(dialog.body()->size(), QSize(473, 325));
        if (c.install) {
            ASSERT_TRUE(Shows(dialog, Q(kUpdateOfferedText)));
            QTest::mouseClick(Named<QPushButton>(dialog, QStringLiteral("立即升级")),
                              Qt::LeftButton);
        }
        const bool offered = *c.status != '\0';
        ASSERT_TRUE(Shows(dialog, Q(offered ? c.status : c.result)));

        auto* status = Named<QLabel>(dialog, QStringLiteral("状态"));
        auto* result = Named<QLabel>(dialog, QStringLiteral("结果"));
        auto* notes = Named<QPlainTextEdit>(dialog, QStringLiteral("更新说明"));
        ASSERT_TRUE(status && result && notes);
        EXPECT_EQ(status->isVisible(), offered);
        EXPECT_EQ(result->isVisible(), !offered);
        EXPECT_EQ(result->text(), Q(c.result));
        EXPECT_EQ(notes->isVisible(), offered);
        EXPECT_TRUE(notes->isReadOnly());
        EXPECT_EQ(notes->toPlainText(), Q(c.notes));
        EXPECT_EQ(LabelShowing(dialog, QStringLiteral("当前版本 : 2.2.2.0")) != nullptr, offered);
        EXPECT_EQ(Named<QPushButton>(dialog, QStringLiteral("立即升级"))->isVisible(), offered);
        EXPECT_EQ(Named<QPushButton>(dialog, QStringLiteral("关闭"))->isVisible(), !offered);
        EXPECT_FALSE(Named<QPushButton>(dialog, QStringLiteral("取消"))->isVisible());
        EXPECT_TRUE(Named<QPushButton>(dialog, QStringLiteral("X"))->isVisible());

        QTest::mouseClick(
            Named<QPushButton>(dialog, offered ? QStringLiteral("X") : QStringLiteral("关闭")),
            Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST_F(UpdateDialogStack, CancelWhileCheckingClosesAtOnceAndDropsTheAnswer) {
    nlohmann::json state = stack.state();
    state["faults"]["cloud"]["update.json"] = {{"hang", true}};
    stack.setState(state);
    UpdateDialog dialog(app, settings);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.start();
    ASSERT_TRUE(Shows(dialog, Q(kUpdateCheckingText)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& request : stack.log())
                if (request.command == "update.json") return true;
            return false;
        },
        kDeadlineMs));

    QTest::mouseClick(Named<QPushButton>(dialog, QStringLiteral("取消")), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Whatever the abandoned check had posted is dropped with it.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(finished.count(), 1);
}

}  // namespace
}  // namespace zorvane::ui
