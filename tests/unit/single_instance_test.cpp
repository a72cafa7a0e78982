#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "temp_folder.h"

namespace zorvane {
namespace {

class FakeHost : public InstanceHost {
public:
    explicit FakeHost(ShownWindow window) : window_(window) {}
    ShownWindow shownWindow() override { return window_; }
    void bringToFront(ShownWindow window) override {
        std::lock_guard lock(mutex_);
        broughtForward_.push_back(window);
    }
    void handOver(const std::string& payload) override {
        std::lock_guard lock(mutex_);
        handedOver_.push_back(payload);
    }

    std::vector<ShownWindow> broughtForward() {
        std::lock_guard lock(mutex_);
        return broughtForward_;
    }
    std::vector<std::string> handedOver() {
        std::lock_guard lock(mutex_);
        return handedOver_;
    }

private:
    ShownWindow window_;
    std::mutex mutex_;
    std::vector<ShownWindow> broughtForward_;
    std::vector<std::string> handedOver_;
};

const CommandLine kPlainStart{};
const CommandLine kMenuStart{false, true, "C:\\photos"};

TEST(SingleInstance, OnlyOneListenerPerUserAndItsSocketIsPrivate) {
    testing::TempFolder folder;
    FakeHost host(ShownWindow::Main);
    {
        auto first = InstanceListener::Start(folder.path(), host);
        ASSERT_TRUE(first);
        EXPECT_FALSE(InstanceListener::Start(folder.path(), host));
        struct stat st {};
        ASSERT_EQ(stat((folder / kInstanceName).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(ContactRunningInstance(folder.path(), kPlainStart), SecondStart::NotRunning);
    EXPECT_TRUE(InstanceListener::Start(folder.path(), host));
}

TEST(SingleInstance, MainWindowTakesThePathWithItsTerminatingZero) {
    testing::TempFolder folder;
    FakeHost host(ShownWindow::Main);
    auto listener = InstanceListener::Start(folder.path(), host);
    ASSERT_TRUE(listener);

    EXPECT_EQ(ContactRunningInstance(folder.path(), kMenuStart), SecondStart::HandedOver);
    ASSERT_EQ(host.handedOver().size(), 1u);
    EXPECT_EQ(host.handedOver()[0], std::string("C:\\photos\0", 10));

    EXPECT_EQ(ContactRunningInstance(folder.path(), kPlainStart), SecondStart::BroughtForward);
    EXPECT_EQ(host.broughtForward(), std::vector<ShownWindow>{ShownWindow::Main});
}

TEST(SingleInstance, LoginWindowIsBroughtForwardAndKeepsNoPath) {
    testing::TempFolder folder;
    FakeHost host(ShownWindow::Login);
    auto listener = InstanceListener::Start(folder.path(), host);
    EXPECT_EQ(ContactRunningInstance(folder.path(), kMenuStart), SecondStart::LoginShown);
    EXPECT_TRUE(host.handedOver().empty());
    EXPECT_EQ(host.broughtForward(), std::vector<ShownWindow>{ShownWindow::Login});
}

TEST(SingleInstance, NoWindowLetsTheSecondStartRun) {
    testing::TempFolder folder;
    FakeHost host(ShownWindow::None);
    auto listener = InstanceListener::Start(folder.path(), host);
    EXPECT_EQ(ContactRunningInstance(folder.path(), kMenuStart), SecondStart::NoWindow);
    EXPECT_TRUE(host.broughtForward().empty());
}

}  // namespace
}  // namespace zorvane
