/*
 * Checks what the program learns from its surroundings at start: command line, usable local
 * address, private folders and the serial of the disk. The folder tests point the XDG variables,
 * HOME or TMPDIR into a temporary folder through ScopedEnv and look at the modes on disk. The
 * serial tests build a small sysfs and udev tree and resolve device numbers in it.
 */
#include "app/environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "app/command_line.h"
#include "app/disk_serial.h"
#include "temp_folder.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

TEST(CommandLine, OnlyTheFirstArgumentCountsInAnyCase) {
    const CommandLine autoStart = ParseCommandLine({"/RUN:Auto"});
    EXPECT_TRUE(autoStart.startedByAutorun);
    const CommandLine menu = ParseCommandLine({"/MenuXet", "/home/me/photos"});
    EXPECT_TRUE(menu.menuxetPending);
    EXPECT_EQ(menu.menuxetArgument, "/home/me/photos");
    // None of these sets a flag: no arguments, "/menuxet" without its path, "/run:auto" in second
    // place, and a longer word that merely begins with it.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"/menuxet"}, {"x", "/run:auto"}, {"/run:autox"}}) {
        const CommandLine line = ParseCommandLine(args);
        EXPECT_FALSE(line.startedByAutorun || line.menuxetPending) << args.size();
    }
}

TEST(LocalAddress, UsableAddressRules) {
    struct Case {
        const char* address;
        bool usable;
    };
    for (const Case& c : {Case{"1.2.3.4", true}, Case{"192.168.100.200", true},
                          Case{"127.0.0.1", false}, Case{"127.1.2.3", false}, Case{"", false},
                          Case{"1.2.3", false}, Case{"host.example", false}})
        EXPECT_EQ(IsUsableLocalAddress(c.address), c.usable) << c.address;
}

TEST(PrivateTemp, UsesTheRuntimeFolderOrAnUnsharedFolderOfOurOwn) {
    testing::TempFolder folder;
    {
        // Scoped to this block so that the variable is put back before the next part unsets it.
        testing::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path());
        EXPECT_EQ(PrivateTempFolder(), folder / "zorvane/");
    }
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    testing::ScopedEnv tmp("TMPDIR", folder.path());
    // The user id in the name keeps users who share one TMPDIR apart.
    const std::string own = folder / ("zorvane-" + std::to_string(getuid()));
    EXPECT_EQ(PrivateTempFolder(), own + "/");
    struct stat st {};
    // The folder didn't exist before, so the call has to create it, with mode 0700.
    ASSERT_EQ(stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Someone else could have planted files in a folder others may enter.
    chmod(own.c_str(), 0777);
    // An existing folder with wider rights is refused with an empty result, not tightened and
    // reused: files may already be in it.
    EXPECT_EQ(PrivateTempFolder(), "");
}

// The data folder holds the remembered password: however it was left, it is the user's
// alone once the program has started.
TEST(PrepareFolders, DataFolderIsUserOnlyWhateverItsModeWas) {
    testing::TempFolder home;
    testing::ScopedEnv homeVar("HOME", home.path());
    testing::ScopedEnv data("XDG_DATA_HOME", home / "data");
    testing::ScopedEnv config("XDG_CONFIG_HOME", home / "config");
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", home.path());
    const std::string folder = home / "data/zorvane";
    // Mode 0 stands for a folder that doesn't exist yet; the others are set on an existing one.
    for (const mode_t before :
         {mode_t{0}, mode_t{0700}, mode_t{0750}, mode_t{0755}, mode_t{0777}}) {
        SCOPED_TRACE(before);
        fs::remove_all(folder);
        if (before != 0) {
            fs::create_directories(folder);
            // chmod sets the exact mode, whereas the mode from create_directories depends on the
            // umask.
            chmod(folder.c_str(), before);
        }
        AppState app;
        PrepareFolders(app);
        EXPECT_EQ(app.dataFolder, folder);
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// A fake /sys and udev database: disk "sda" with partition "sda2", and a
// device-mapper volume on top of that partition.
class DiskSerialTree : public ::testing::Test {
protected:
    DiskSerialTree() {
        sources.sysfs = folder / "sys";
        sources.udevData = folder / "udev";
        const fs::path disk = folder / "sys/devices/pci0/host0/block/sda";
        fs::create_directories(disk / "sda2");
        fs::create_directories(disk / "device");
        // The "partition" file marks sda2 as a part of a disk; the disk itself is the folder
        // above, with its own number 8:0 in "dev".
        std::ofstream(disk / "sda2/partition") << "2\n";
        std::ofstream(disk / "dev") << "8:0\n";
        // The explicit length 4 keeps the NUL bytes of the header. Its last byte, 8, is the length
        // of " WD-1234" with the leading blank, which the expected serial no longer has.
        std::ofstream(disk / "device/vpd_pg80") << std::string("\0\x80\0\x08", 4) << " WD-1234";
        const fs::path dm = folder / "sys/devices/virtual/block/dm-0";
        fs::create_directories(dm / "slaves");
        fs::create_symlink(disk / "sda2", dm / "slaves/sda2");
        fs::create_directories(folder / "sys/dev/block");
        fs::create_symlink(disk / "sda2", folder / "sys/dev/block/8:2");
        fs::create_symlink(dm, folder / "sys/dev/block/253:0");
        fs::create_directories(folder / "udev");
    }

    testing::TempFolder folder;
    DiskSerialSources sources;
};

TEST_F(DiskSerialTree, PartitionsAndMappedVolumesLeadToTheirDisk) {
    EXPECT_EQ(ReadBlockDeviceSerial(sources, makedev(8, 2)), "WD-1234");
    // 253:0 leads to dm-0, its slaves entry to sda2, and that to sda, where the serial is read.
    EXPECT_EQ(ReadBlockDeviceSerial(sources, makedev(253, 0)), "WD-1234");
    EXPECT_EQ(ReadBlockDeviceSerial(sources, makedev(9, 9)), "");

    // The record is named after the whole disk, 8:0, though 8:2 is asked for. Once it exists it
    // wins over the sysfs serial, the short form is taken rather than ID_SERIAL, and the blanks
    // around it are trimmed.
    std::ofstream(folder / "udev/b8:0")
        << "E:ID_SERIAL=WDC_WD10-1234\nE:ID_SERIAL_SHORT= WD-UDEV \n";
    EXPECT_EQ(ReadBlockDeviceSerial(sources, makedev(8, 2)), "WD-UDEV");
}

}  // namespace
}  // namespace zorvane
