#include "session/box_directory.h"

#include <gtest/gtest.h>

#include "session/account_tag.h"

namespace zorvane {
namespace {

constexpr char kAliceTag[] = "0068-2f95";

BoxEntry Server(const std::string& serial, const std::string& uuid,
                const std::string& name = "泽瓦vu") {
    return {name, "upnp://" + uuid + "/", "10.77.0.11", 9100, serial};
}

// alice's box, an unbound one, bob's box and a media server that is no box, as a root
// listing reports them.
std::vector<BoxEntry> Listing() {
    return {
        Server("VU3", "5a7e3c1d-0000-6952-0000-1111-000000000003"),
        Server("MS1", "4d696e69-444c-164e-9d41-0000000a0001", "Media shelf"),
        Server("VU2", "5A7E3C1D-0000-0000-0000-1111-000000000002"),
        Server("VU1", "5A7E3C1D-0068-2F95-0000-1111-000000000001"),
    };
}

TEST(BoxListing, KeepsOnlyBoxesUnderTheirSerialWithLowerCasePaths) {
    FoundBoxes found;
    AddToFoundBoxes(Listing(), found);

    ASSERT_EQ(found.size(), 3u);
    EXPECT_FALSE(found.contains("MS1"));
    EXPECT_EQ(found.at("VU1").path, "upnp://5a7e3c1d-0068-2f95-0000-1111-000000000001/");
    EXPECT_EQ(found.at("VU2").path, "upnp://5a7e3c1d-0000-0000-0000-1111-000000000002/");
    EXPECT_EQ(found.at("VU1").address, "10.77.0.11");
    EXPECT_EQ(found.at("VU1").port, 9100);
}

TEST(BoxListing, AnEntryOnceFoundIsNeverReplacedOrRemoved) {
    FoundBoxes found;
    AddToFoundBoxes({Server("VU1", "5a7e3c1d-0068-2f95-first")}, found);
    AddToFoundBoxes({Server("VU1", "5a7e3c1d-0000-0000-second"),
                     Server("VU2", "5a7e3c1d-0000-0000-a"), Server("VU2", "5a7e3c1d-0000-0000-b")},
                    found);
    AddToFoundBoxes({}, found);

    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at("VU1").path, "upnp://5a7e3c1d-0068-2f95-first/");
    EXPECT_EQ(found.at("VU2").path, "upnp://5a7e3c1d-0000-0000-a/");
}

TEST(ChoosingTheUsersBox, TakesTheFirstBoxInSerialOrderBoundToTheAccount) {
    FoundBoxes found;
    AddToFoundBoxes(Listing(), found);
    AddToFoundBoxes({Server("VU0", "5a7e3c1d-0068-2f95-0000-1111-000000000000")}, found);

    BoxEntry current;
    ASSERT_EQ(ChooseUserBox(found, kAliceTag, current), 0);
    EXPECT_EQ(current.serial, "VU0");

    found.erase("VU0");
    ASSERT_EQ(ChooseUserBox(found, kAliceTag, current), 0);
    EXPECT_EQ(current.serial, "VU1");
}

TEST(ChoosingTheUsersBox, FindsNothingForAnAccountWithoutABoxHere) {
    FoundBoxes found;
    AddToFoundBoxes(Listing(), found);
    BoxEntry current;
    current.serial = "untouched";
    EXPECT_EQ(ChooseUserBox(found, "1234-5678", current), -1);
    EXPECT_EQ(ChooseUserBox(found, "", current), -1);
    EXPECT_EQ(ChooseUserBox({}, kAliceTag, current), -1);
    EXPECT_EQ(current.serial, "untouched");
}

TEST(BoxList, OffersOnlyUnboundBoxesAndReportsAVanishedChoice) {
    FoundBoxes found;
    AddToFoundBoxes(Listing(), found);
    AddToFoundBoxes({Server("VU0", "5a7e3c1d-0000-0000-0000-1111-000000000000")}, found);
    EXPECT_EQ(UnboundBoxSerials(found), (std::vector<std::string>{"VU0", "VU2"}));
    EXPECT_TRUE(UnboundBoxSerials({}).empty());

    BoxEntry current;
    ASSERT_EQ(ChooseListedBox(found, "VU2", current), 0);
    EXPECT_EQ(current.path, "upnp://5a7e3c1d-0000-0000-0000-1111-000000000002/");

    found.erase("VU0");
    EXPECT_EQ(ChooseListedBox(found, "VU0", current), -1);
    EXPECT_EQ(current.serial, "VU2");
    EXPECT_STREQ(kVanishedBoxText, "非常严重的错误！");
}

TEST(OwnerOfBox, ReadsTheBindingFromTheUuid) {
    const struct {
        const char* path;
        const char* tag;
        BoxOwner owner;
    } cases[] = {
        {"upnp://5a7e3c1d-0068-2f95-0000-1111-000000000001/", kAliceTag, BoxOwner::Account},
        {"upnp://5A7E3C1D-0068-2F95-0000-1111-000000000001/", kAliceTag, BoxOwner::Account},
        {"upnp://5a7e3c1d-0000-6952-0000-1111-000000000003/", kAliceTag, BoxOwner::OtherAccount},
        {"upnp://5a7e3c1d-0068-2f95-0000-1111-000000000001/", "", BoxOwner::OtherAccount},
        {"upnp://5a7e3c1d-0000-0000-0000-1111-000000000002/", kAliceTag, BoxOwner::Unbound},
        {"upnp://4d696e69-444c-164e-9d41-0000000a0001/", kAliceTag, BoxOwner::NotABox},
        {"upnp://5a7e3c1e-0068-2f95-0000-1111-000000000001/", kAliceTag, BoxOwner::NotABox},
    };
    for (const auto& c : cases) EXPECT_EQ(OwnerOfBox(c.path, c.tag), c.owner) << c.path;
}

TEST(AccountTag, IsTheElfHashOfTheLegacyNameAsTwoGroups) {
    EXPECT_EQ(AccountTag("alice"), kAliceTag);
    EXPECT_EQ(AccountTag("bob"), "0000-6952");
    EXPECT_EQ(AccountTag("张三"), "000e-227d");  // from the GBK bytes D5 C5 C8 FD
}

}  // namespace
}  // namespace zorvane
