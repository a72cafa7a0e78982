// Box discovery against the box stack: the announcer's boxes and minidlna, found over
// SSDP inside the test's network namespace.
//   discovery_tests STACK_SCRIPT     (exit 77 when no stack is up)

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "box_stack.h"
#include "session/account_tag.h"
#include "session/box_directory.h"
#include "session/box_discovery.h"

namespace zorvane {
namespace {

struct AnnouncedBox {
    std::string serial, address, uuid;
};

testing::BoxStack& Stack() {
    return testing::BoxStack::Get();
}

std::vector<AnnouncedBox> AnnouncedBoxes() {
    std::istringstream lines(testing::RunCommand(Stack().var("ZV_BIN") + "/box-announcer --boxes " +
                                                 Stack().var("ZV_STATE")));
    std::vector<AnnouncedBox> boxes;
    for (AnnouncedBox box; lines >> box.serial >> box.address >> box.uuid;) boxes.push_back(box);
    return boxes;
}

class CountingObserver : public DiscoveryObserver {
public:
    void post(DiscoveryEvent event) override {
        EXPECT_EQ(event, DiscoveryEvent::DeviceList);
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // false when fewer than `count` events came within 10 s.
    bool waitFor(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

const BoxEntry* Listed(const std::vector<BoxEntry>& listing, const std::string& uuid) {
    const auto found = std::find_if(listing.begin(), listing.end(), [&](const BoxEntry& e) {
        return e.path == "upnp://" + uuid + "/";
    });
    return found == listing.end() ? nullptr : &*found;
}

class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        // libsoup would fetch the descriptions through an http_proxy even from local
        // addresses; with one that leads nowhere, every test sees that discovery does not.
        setenv("http_proxy", "http://10.255.255.1:3128", 1);
        unsetenv("no_proxy");
        boxes = AnnouncedBoxes();
        ASSERT_EQ(boxes.size(), 3u);
        userTag = AccountTag(Stack().var("ZV_USER"));
    }

    const AnnouncedBox* boxOf(const std::string& tag) const {
        for (const auto& box : boxes)
            if (box.uuid.starts_with("5a7e3c1d-" + tag)) return &box;
        return nullptr;
    }

    // Repeats short listings until `done` holds, for at most 20 s.
    template <typename Done>
    std::vector<BoxEntry> listUntil(BoxDiscovery& discovery, Done done) {
        std::vector<BoxEntry> listing;
        for (int i = 0; i < 40; ++i) {
            discovery.RootListing({}, listing, std::chrono::milliseconds(500));
            if (done(listing)) break;
        }
        return listing;
    }

    Settings settings;
    CountingObserver observer;
    std::vector<AnnouncedBox> boxes;
    std::string userTag;
};

TEST_F(Discovery, FindsTheAccountsBoxAnotherAccountsBoxAnUnboundBoxAndAMediaServer) {
    BoxDiscovery discovery(settings, observer);
    std::vector<BoxEntry> listing;
    ASSERT_EQ(discovery.RootListing({}, listing), 0);

    EXPECT_GE(observer.count(), 4);
    for (const auto& box : boxes) {
        const BoxEntry* entry = Listed(listing, box.uuid);
        ASSERT_NE(entry, nullptr) << box.uuid;
        EXPECT_EQ(entry->serial, box.serial);
        EXPECT_EQ(entry->friendlyName, "泽瓦vu");
        EXPECT_EQ(entry->address, box.address);
        EXPECT_EQ(entry->port, std::stoi(Stack().var("ZV_BOX_PORT")));
    }
    const BoxEntry* shelf = Listed(listing, Stack().var("ZV_MEDIA_SERVER_UUID"));
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(shelf->serial, Stack().var("ZV_MEDIA_SERVER_SERIAL"));
    EXPECT_EQ(shelf->address, Stack().var("ZV_LOCAL_ADDRESS"));

    FoundBoxes found;
    AddToFoundBoxes(listing, found);
    EXPECT_EQ(found.size(), boxes.size());
    EXPECT_FALSE(found.contains(shelf->serial));

    const AnnouncedBox* mine = boxOf(userTag);
    const AnnouncedBox* unbound = boxOf("0000-0000");
    ASSERT_TRUE(mine && unbound);
    BoxEntry current;
    ASSERT_EQ(ChooseUserBox(found, userTag, current), 0);
    EXPECT_EQ(current.serial, mine->serial);
    EXPECT_EQ(current.address, mine->address);
    // bob's box is found but neither chosen for this account nor offered for binding.
    EXPECT_EQ(UnboundBoxSerials(found), std::vector<std::string>{unbound->serial});
}

TEST_F(Discovery, ListensOnlyOnTheConfiguredInterface) {
    const struct {
        const char* name;
        size_t servers;
    } cases[] = {{"zv0", boxes.size() + 1}, {"lo", 0}};
    for (const auto& on : cases) {
        settings.discoveryInterface = on.name;
        BoxDiscovery discovery(settings, observer);
        std::vector<BoxEntry> listing;
        ASSERT_EQ(discovery.RootListing({}, listing), 0);
        EXPECT_EQ(listing.size(), on.servers) << on.name;
    }
}

TEST_F(Discovery, AReleaseWaitsForTheListingsStillRunning) {
    BoxDiscovery discovery(settings, observer);
    std::vector<BoxEntry> listing;
    int result = -2;
    std::jthread running([&] { result = discovery.RootListing({}, listing); });
    ASSERT_TRUE(observer.waitFor(1));  // the context runs
    discovery.Release();
    running.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(listing.size(), boxes.size() + 1);

    // Released: the next listing starts a context of its own.
    const int before = observer.count();
    ASSERT_EQ(discovery.RootListing({}, listing), 0);
    EXPECT_EQ(listing.size(), boxes.size() + 1);
    EXPECT_GE(observer.count() - before, 4);
}

TEST_F(Discovery, AStoppedListingEndsAtOnceWithNothing) {
    BoxDiscovery discovery(settings, observer);
    std::vector<BoxEntry> listing{BoxEntry{}};
    int result = 0;
    std::jthread running([&](std::stop_token stop) {
        result = discovery.RootListing(stop, listing, std::chrono::minutes(1));
    });
    ASSERT_TRUE(observer.waitFor(1));
    running.request_stop();
    running.join();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(listing.empty());
}

// Binding re-announces the unbound box under its owner's tag: the listing follows, the
// device list reports the change, and the box keeps the entry it was first found with.
TEST_F(Discovery, ABoxReannouncedAfterBindingKeepsItsFirstEntry) {
    const AnnouncedBox* unbound = boxOf("0000-0000");
    ASSERT_NE(unbound, nullptr);
    const std::string oldUuid = unbound->uuid;
    const std::string newUuid = "5a7e3c1d-abcd-0123" + oldUuid.substr(18);

    BoxDiscovery discovery(settings, observer);
    std::vector<BoxEntry> listing;
    ASSERT_EQ(discovery.RootListing({}, listing), 0);
    FoundBoxes found;
    AddToFoundBoxes(listing, found);

    const nlohmann::json original = Stack().state();
    nlohmann::json bound = original;
    for (auto& box : bound["boxes"])
        if (box["boundTag"] == "0000-0000") box["boundTag"] = "abcd-0123";
    const int before = observer.count();
    Stack().setState(bound);

    listing = listUntil(discovery,
                        [&](const auto& l) { return Listed(l, newUuid) && !Listed(l, oldUuid); });
    EXPECT_NE(Listed(listing, newUuid), nullptr);
    EXPECT_EQ(Listed(listing, oldUuid), nullptr);
    EXPECT_TRUE(observer.waitFor(before + 2));  // one gone, one new

    AddToFoundBoxes(listing, found);
    EXPECT_EQ(found.at(unbound->serial).path, "upnp://" + oldUuid + "/");

    Stack().setState(original);
    listing = listUntil(discovery, [&](const auto& l) { return Listed(l, oldUuid) != nullptr; });
    EXPECT_NE(Listed(listing, oldUuid), nullptr);
}

}  // namespace
}  // namespace zorvane
