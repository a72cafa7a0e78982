#include "backup/local_roots.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backup/local_folder_listing.h"
#include "temp_folder.h"

namespace zorvane {
namespace {

// A desktop's mount table: the pseudo file systems, the disk, a second disk on /home, the
// EFI partition, a snap, a USB stick, a network share, a DVD and a bind-mounted file.
constexpr char kMountInfo[] =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
    "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "29 28 8:17 / /home rw,relatime shared:2 - btrfs /dev/sdb1 rw\n"
    "30 28 8:1 / /boot/efi rw,relatime - vfat /dev/sda1 rw\n"
    "31 28 0:29 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "32 28 0:30 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "33 28 7:3 / /snap/core/17 ro - squashfs /dev/loop3 ro\n"
    "34 28 8:33 / /run/media/me/MY\\040STICK rw,nosuid - vfat /dev/sdc1 rw\n"
    "35 28 0:50 / /mnt/share rw - cifs //server/share rw\n"
    "36 28 11:0 / /media/me/DVD ro - iso9660 /dev/sr0 ro\n"
    "37 28 8:2 /etc/hosts /etc/hosts rw - ext4 /dev/sda2 rw\n"
    "38 28 8:49 / /data rw - ext4 /dev/sdd1 rw\n"
    "39 28 0:51 / /data rw - tmpfs tmpfs rw\n"
    "40 28 8:65 / /srv/disk rw - fuseblk /dev/sde1 rw\n";

TEST(LocalRoots, HomeFirstThenLocalDisksWithoutPseudoOrSystemMounts) {
    const auto removable = [](unsigned major, unsigned minor) { return major == 8 && minor == 33; };
    const std::vector<LocalRoot> roots =
        OfferedRoots(ParseMountInfo(kMountInfo), "/home/me", removable);
    struct Expected {
        std::string path;
        RootKind kind;
    };
    const std::vector<Expected> expected = {
        {"/home/me/", RootKind::Home},   {"/", RootKind::Fixed},
        {"/home/", RootKind::Fixed},     {"/run/media/me/MY STICK/", RootKind::Removable},
        {"/srv/disk/", RootKind::Fixed},
    };
    ASSERT_EQ(roots.size(), expected.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        EXPECT_EQ(roots[i].path, expected[i].path);
        EXPECT_EQ(roots[i].kind, expected[i].kind) << roots[i].path;
    }
}

TEST(LocalRoots, RemovableIsTheDisksFlagInSysfs) {
    testing::TempFolder sys;
    const auto device = [&](const std::string& disk, const std::string& number, int flag) {
        std::filesystem::create_directories(sys / ("devices/" + disk + "/" + disk + "1"));
        std::ofstream(sys / ("devices/" + disk + "/removable")) << flag << "\n";
        std::ofstream(sys / ("devices/" + disk + "/" + disk + "1/partition")) << "1\n";
        std::filesystem::create_directories(sys / "dev/block");
        std::filesystem::create_directory_symlink(sys / ("devices/" + disk),
                                                  sys / ("dev/block/" + number + ":0"));
        std::filesystem::create_directory_symlink(sys / ("devices/" + disk + "/" + disk + "1"),
                                                  sys / ("dev/block/" + number + ":1"));
    };
    device("sda", "8", 0);
    device("sdc", "9", 1);
    const RemovableProbe removable = RemovableInSysfs(sys.path());
    EXPECT_FALSE(removable(8, 0));
    EXPECT_FALSE(removable(8, 1));
    EXPECT_TRUE(removable(9, 0));
    EXPECT_TRUE(removable(9, 1));
    EXPECT_FALSE(removable(10, 1));  // no such device
}

TEST(LocalFolderListing, FoldersOnlyWithoutHiddenOrSystemOnesByName) {
    testing::TempFolder root;
    for (const char* folder : {"b/inner", "a", "DOCS", ".hidden/x", "only-hidden/.cache",
                               "lost+found", ".local/share/Trash"})
        std::filesystem::create_directories(root / folder);
    std::ofstream(root / "file.txt") << "x";
    std::filesystem::create_directory_symlink(root / "b", root / "link");

    const WalkOrigin origin{root.path() + "/", ""};
    std::vector<FolderNode> folders;
    ASSERT_EQ(ListLocalFolders(root.path() + "/", origin, {}, folders), 0);
    struct Expected {
        std::string name;
        std::string shown;
        bool mayHaveChildren;
    };
    const std::vector<Expected> expected = {{"DOCS", "Docs", false},
                                            {"a", "a", false},
                                            {"b", "b", true},
                                            {"only-hidden", "only-hidden", true}};
    ASSERT_EQ(folders.size(), expected.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        EXPECT_EQ(folders[i].name, expected[i].name);
        EXPECT_EQ(folders[i].shown, expected[i].shown);
        EXPECT_EQ(folders[i].mayHaveChildren, expected[i].mayHaveChildren) << folders[i].name;
    }

    EXPECT_EQ(ListLocalFolders(root / "gone/", origin, {}, folders), -1);
    EXPECT_TRUE(folders.empty());
    if (geteuid() != 0) {
        chmod((root / "b").c_str(), 0);
        EXPECT_EQ(ListLocalFolders(root / "b/", origin, {}, folders), -1);
        chmod((root / "b").c_str(), 0700);
    }
}

TEST(LocalFolderListing, ShownNamesOfCapitalisedFolders) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"WINDOWS", "Windows"}, {"Program Files", "Program Files"},
        {"X1", "X1"},           {"照片", "照片"},
        {"ABC照片", "Abc照片"}, {"dAta", "dAta"}};
    for (const auto& [name, shown] : cases) EXPECT_EQ(ShownFolderName(name), shown) << name;
}

}  // namespace
}  // namespace zorvane
