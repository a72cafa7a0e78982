// The computed half of the desktop's places: which share is tried in which order, how
// a mount is judged, and the texts of the bookmark, the desktop link and the autostart entry.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "shell/autostart.h"
#include "shell/desktop_entries.h"
#include "shell/drive_names.h"
#include "shell/drive_places.h"
#include "shell/place_files.h"
#include "temp_folder.h"

namespace zorvane {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

TEST(PrivateAddress, FirstTwoNumbersDecide) {
    const struct {
        const char* address;
        bool isPrivate;
    } cases[] = {
        {"10.0.0.1", true},     {"10.77.0.11", true},
        {"192.168.1.20", true}, {"192.169.1.20", false},
        {"172.16.0.1", true},   {"172.31.255.1", true},
        {"172.15.0.1", false},  {"172.32.0.1", false},
        {"172.2a.0.1", false},  {"172.1.0.1", false},
        {"100.64.0.1", false},  {"127.0.0.1", false},
        {"11.0.0.1", false},    {"1.2.3.4", false},
        {"10", true},           {"", false},
        {"192.168", true},      {"8.8.8.8", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPrivateAddress(c.address), c.isPrivate) << c.address;
}

Session BoxAt(const std::string& host, int port) {
    Session session;
    session.userName = "alice";
    session.password = "plain";
    session.passwordCipher = "CIPHER";
    session.boxHost = host;
    session.boxPort = port;
    session.boxSerial = "ABC123456789";
    return session;
}

TEST(DriveAttempts, FollowTheBoxAddressInTheirOrder) {
    const std::string share = "%E6%B3%BD%E7%93%A6vu";  // 泽瓦vu
    const struct {
        const char* host;
        int port;
        std::vector<std::string> uris;
        const char* password;
    } cases[] = {
        {"192.168.1.20",
         9100,
         {"smb://vuvarodi-6789/" + share + "/", "smb://192.168.1.20/" + share + "/"},
         "plain"},
        {"10.0.0.5",
         80,
         {"smb://vuvarodi-6789/" + share + "/", "smb://10.0.0.5/" + share + "/"},
         "plain"},
        {"203.0.113.9", 9091, {"dav://203.0.113.9:9091/webdav/"}, "CIPHER"},
        {"203.0.113.9", 80, {"dav://203.0.113.9/webdav/"}, "CIPHER"},
        {"100.64.0.1", 9100, {"dav://100.64.0.1:9100/webdav/"}, "CIPHER"},
        {"127.0.0.1", 40000, {"dav://127.0.0.1:40000/webdav/"}, "CIPHER"},
    };
    for (const auto& c : cases) {
        const std::vector<DriveTarget> attempts = DriveAttempts(BoxAt(c.host, c.port));
        ASSERT_EQ(attempts.size(), c.uris.size()) << c.host;
        for (std::size_t i = 0; i < attempts.size(); ++i) {
            EXPECT_EQ(attempts[i].uri, c.uris[i]) << c.host;
            EXPECT_EQ(attempts[i].user, "alice");
            EXPECT_EQ(attempts[i].password, c.password) << c.host;
        }
    }
}

TEST(DriveAttempts, ShortSerialIsTakenWhole) {
    EXPECT_EQ(BoxShareHost("12"), "vuvarodi-12");
    EXPECT_EQ(BoxShareHost("ABC123456789"), "vuvarodi-6789");
}

TEST(MountJudgement, ThisBoxReusedOurOthersRemovedTheUsersKept) {
    EXPECT_EQ(DriveMatchName(BoxAt("10.0.0.5", 9100)), "vuvarodi-6789");
    EXPECT_EQ(DriveMatchName(BoxAt("203.0.113.9", 80)), "ABC123456789");
    EXPECT_EQ(DriveMatchName(BoxAt("203.0.113.9", 9091)), "203.0.113.9");

    const struct {
        const char* uri;
        MountVerdict verdict;
    } cases[] = {
        {"smb://VUVARODI-6789/%E6%B3%BD%E7%93%A6vu", MountVerdict::Reuse},
        {"smb://10.0.0.5/%E6%B3%BD%E7%93%A6vu", MountVerdict::Reuse},
        {"dav://10.0.0.5:9100/webdav", MountVerdict::Reuse},
        {"dav://zorvane-old.example/webdav", MountVerdict::Remove},
        {"smb://nas.home/music", MountVerdict::Keep},
        {"dav://10.0.0.50/webdav", MountVerdict::Reuse},  // the address is a part of it
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeMount(c.uri, "vuvarodi-6789", "10.0.0.5"), c.verdict) << c.uri;
    EXPECT_EQ(JudgeMount("smb://nas.home/music", "", ""), MountVerdict::Keep);
}

TEST(DriveFolders, BelowTheMountRootEachSegmentEscaped) {
    const struct {
        const char* mapping;
        DriveFolder folder;
        const char* uri;
    } cases[] = {
        {"dav://10.0.0.5:9091/webdav/", DriveFolder::Root, "dav://10.0.0.5:9091/webdav/"},
        {"dav://10.0.0.5:9091/webdav", DriveFolder::PermanentStorage,
         "dav://10.0.0.5:9091/webdav/%E6%B0%B8%E4%B9%85%E5%AD%98%E5%82%A8/"},
        {"dav://10.0.0.5:9091/webdav/", DriveFolder::RecycleBin,
         "dav://10.0.0.5:9091/webdav/%E5%9B%9E%E6%94%B6%E7%AB%99/"},
        {"smb://vuvarodi-6789/%E6%B3%BD%E7%93%A6vu/", DriveFolder::ThisPcsBackup,
         "smb://vuvarodi-6789/%E6%B3%BD%E7%93%A6vu/vu%E5%A4%87%E4%BB%BD/PC%201%2F2/"},
        {"", DriveFolder::ThisPcsBackup, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveFolderUri(c.mapping, c.folder, "PC 1/2"), c.uri) << c.mapping;
}

TEST(DesktopTexts, BookmarkKeepsTheUsersLinesAndReplacesOurs) {
    const std::string before =
        "file:///home/me/Music Music\n"
        "dav://old.box/webdav 泽瓦vu\n"
        "file:///home/me/My%20Files\n";
    const std::string after =
        WithBookmark(before, "smb://vuvarodi-6789/%E6%B3%BD%E7%93%A6vu/", "泽瓦vu");
    EXPECT_EQ(after,
              "file:///home/me/Music Music\n"
              "file:///home/me/My%20Files\n"
              "smb://vuvarodi-6789/%E6%B3%BD%E7%93%A6vu/ 泽瓦vu\n");
    EXPECT_EQ(WithBookmark(after, "smb://vuvarodi-6789/%E6%B3%BD%E7%93%A6vu/", "泽瓦vu"), after);
    EXPECT_EQ(WithoutBookmark(after, "泽瓦vu"),
              "file:///home/me/Music Music\nfile:///home/me/My%20Files\n");
    EXPECT_EQ(WithBookmark("", "dav://h/webdav/", "a\nb"), "dav://h/webdav/ a b\n");
    // A user's bookmark whose label merely holds ours is not ours.
    EXPECT_EQ(WithoutBookmark("file:///x 泽瓦vu 2\n", "泽瓦vu"), "file:///x 泽瓦vu 2\n");
}

TEST(DesktopTexts, LinkAndAutostartEntryEscapeTheirValues) {
    EXPECT_EQ(
        DesktopLinkText("dav://10.0.0.5:9100/webdav", "泽瓦vu", "/opt/my apps/泽瓦/ZvDisk.svg"),
        "[Desktop Entry]\nType=Link\nName=泽瓦vu\nComment=泽瓦vu\n"
        "URL=dav://10.0.0.5:9100/webdav\nIcon=/opt/my apps/泽瓦/ZvDisk.svg\n");
    EXPECT_EQ(DesktopValue("a\\b\nc\td"), "a\\\\b\\nc\\td");

    const struct {
        const char* program;
        const char* exec;  // as the file holds it
    } cases[] = {
        {"/usr/bin/zorvane", "/usr/bin/zorvane /run:auto"},
        {"/opt/泽瓦 管家/zorvane", "\"/opt/泽瓦 管家/zorvane\" /run:auto"},
        {"/opt/a$b\"c/zorvane", "\"/opt/a\\\\$b\\\\\"c/zorvane\" /run:auto"},
        {"/opt/100%/zorvane", "/opt/100%%/zorvane /run:auto"},
    };
    for (const auto& c : cases) {
        const std::string text = AutostartText(c.program);
        EXPECT_EQ(text, std::string("[Desktop Entry]\nType=Application\nName=泽瓦管家\nExec=") +
                            c.exec + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
            << c.program;
    }
}

class ShellPlaces : public ::testing::Test {
protected:
    TempFolder home_;
    ScopedEnv homeEnv_{"HOME", home_.path()};
    ScopedEnv configEnv_{"XDG_CONFIG_HOME", home_ / "config"};

    std::string read(const std::string& path) {
        std::string text;
        EXPECT_EQ(ReadPlaceFile(path, text), 0) << path;
        return text;
    }
    void desktopAt(const std::string& line) {
        ASSERT_EQ(ReplacePlaceFile(home_ / "config/user-dirs.dirs", line + "\n"), 0);
    }
};

TEST_F(ShellPlaces, AutostartEntryRegisteredCheckedAndRemoved) {
    const std::string program = "/opt/泽瓦 管家/zorvane";
    EXPECT_EQ(IsAutorunRegistered(program), 0);
    ASSERT_EQ(RegisterAutorun(program), 0);
    EXPECT_EQ(read(home_ / "config/autostart/zorvane.desktop"), AutostartText(program));
    EXPECT_EQ(IsAutorunRegistered(program), 1);
    EXPECT_EQ(IsAutorunRegistered("/OPT/泽瓦 管家/ZORVANE"), 1);  // without regard to case
    EXPECT_EQ(IsAutorunRegistered("/usr/bin/zorvane"), 0);

    ASSERT_EQ(ReplacePlaceFile(AutostartFile(), AutostartText(program) + "Hidden=true\n"), 0);
    EXPECT_EQ(IsAutorunRegistered(program), 0);  // switched off in the desktop's settings

    ASSERT_EQ(UnregisterAutorun(), 0);
    EXPECT_EQ(IsAutorunRegistered(program), 0);
    EXPECT_EQ(UnregisterAutorun(), 0);
}

TEST_F(ShellPlaces, ReadOnlyAutostartFolderFailsAndLeavesNothing) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_EQ(mkdir((home_ / "config").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((home_ / "config/autostart").c_str(), 0555), 0);
    errno = 0;
    EXPECT_EQ(RegisterAutorun("/usr/bin/zorvane"), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(IsAutorunRegistered("/usr/bin/zorvane"), 0);
}

TEST_F(ShellPlaces, AutostartFolderThatIsAFileFails) {
    ASSERT_EQ(ReplacePlaceFile(home_ / "config/autostart", "not a folder"), 0);
    EXPECT_EQ(RegisterAutorun("/usr/bin/zorvane"), -1);
    EXPECT_EQ(read(home_ / "config/autostart"), "not a folder");
}

TEST_F(ShellPlaces, DriveBookmarkedAndLinkedThenRemoved) {
    desktopAt("XDG_DESKTOP_DIR=\"$HOME/桌面 1\"");
    ASSERT_EQ(ReplacePlaceFile(BookmarksFile(), "file:///home/me/Music Music\n"), 0);
    const std::string uri = "dav://10.0.0.5:9100/webdav";
    ASSERT_EQ(PlaceDrive(uri, "/opt/z/ZvDisk.svg"), 0);

    EXPECT_EQ(DesktopLinkFile(), home_ / "桌面 1/泽瓦vu.desktop");
    EXPECT_EQ(read(BookmarksFile()), "file:///home/me/Music Music\n" + uri + " 泽瓦vu\n");
    EXPECT_EQ(read(home_ / "桌面 1/泽瓦vu.desktop"),
              DesktopLinkText(uri, "泽瓦vu", "/opt/z/ZvDisk.svg"));

    ASSERT_EQ(RemoveDrivePlaces(), 0);
    EXPECT_EQ(read(BookmarksFile()), "file:///home/me/Music Music\n");
    struct stat st {};
    EXPECT_NE(stat((home_ / "桌面 1/泽瓦vu.desktop").c_str(), &st), 0);
}

TEST_F(ShellPlaces, NoDesktopMeansBookmarkOnly) {
    for (const char* line : {"XDG_MUSIC_DIR=\"$HOME/Music\"", "XDG_DESKTOP_DIR=\"$HOME/\""}) {
        desktopAt(line);
        EXPECT_EQ(DesktopLinkFile(), "") << line;
        ASSERT_EQ(PlaceDrive("dav://h/webdav", "/i.svg"), 0);
        EXPECT_EQ(read(BookmarksFile()), "dav://h/webdav 泽瓦vu\n");
    }
}

TEST_F(ShellPlaces, LinkThatCannotBeWrittenLeavesNoBookmark) {
    // The desktop "folder" is a file: the link can't be written there.
    desktopAt("XDG_DESKTOP_DIR=\"$HOME/Desktop\"");
    ASSERT_EQ(ReplacePlaceFile(home_ / "Desktop", "x"), 0);
    EXPECT_EQ(PlaceDrive("dav://h/webdav", "/i.svg"), -1);
    std::string text;
    EXPECT_EQ(ReadPlaceFile(BookmarksFile(), text), 1);

    ASSERT_EQ(ReplacePlaceFile(BookmarksFile(), "file:///a A\n"), 0);
    EXPECT_EQ(PlaceDrive("dav://h/webdav", "/i.svg"), -1);
    EXPECT_EQ(read(BookmarksFile()), "file:///a A\n");
}

}  // namespace
}  // namespace zorvane
