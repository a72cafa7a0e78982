#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "temp_folder.h"
#include "update/installer_files.h"
#include "update/update_descriptor.h"

namespace zorvane {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

TEST(DescriptorValue, ReadsOnlyQuotedValuesRightAfterTheColon) {
    struct Case {
        const char* descriptor;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {R"({"success":"true","version":"2.3.0.0"})", "version", "2.3.0.0"},
        {R"({"success":"true"})", "success", "true"},
        {R"({"success":true,"version":"2.3.0.0"})", "success", "rue,"},
        {R"({"success": "true"})", "success", ""},
        {R"({"debug":"say \"hi\""})", "debug", "say \\"},
        {R"({"first":"md5","x":"1","md5":"abc"})", "md5", "1"},
        {R"({"version":""})", "version", ""},
        {R"({"version":"2.3.0.0")", "version", std::nullopt},
        {R"("version":"2.3.0.0"})", "version", std::nullopt},
        {R"({"version":"2.3.0.0"} )", "version", std::nullopt},
        {R"({"other":"x"})", "version", std::nullopt},
        {R"({"version"})", "version", std::nullopt},
        {R"({"version":"2.3)", "version", std::nullopt},
        {"{}", "version", std::nullopt},
        {"", "version", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescriptorValue(c.descriptor, c.key), c.value) << c.descriptor;
}

TEST(ReadDescriptor, NeedsSuccessTrueAndAllFourValues) {
    UpdateDescriptor out;
    ASSERT_EQ(ReadDescriptor(R"({"success":"true","version":"2.3.0.0","debug":"a\r\nb\r\n\r\nc",)"
                             R"("md5":"0123","filename":"http://h/ZorvaneSetup.run"})",
                             out),
              0);
    EXPECT_EQ(out.version, "2.3.0.0");
    EXPECT_EQ(out.debug, "a\nb\n\nc");
    EXPECT_EQ(out.md5, "0123");
    EXPECT_EQ(out.filename, "http://h/ZorvaneSetup.run");

    for (const char* refused : {
             R"({"success":"false","version":"2","debug":"","md5":"","filename":""})",
             R"({"success":true,"version":"2","debug":"","md5":"","filename":""})",
             R"({"success":"true","version":"2","debug":"","md5":""})",
         }) {
        EXPECT_EQ(ReadDescriptor(refused, out), -1) << refused;
        EXPECT_TRUE(out.version.empty());
    }
}

TEST(IsNewerVersion, ComparesTheFourNumbersInTurn) {
    struct Case {
        const char* offered;
        const char* program;
        bool newer;
    };
    const Case cases[] = {
        {"2.3.0.0", "2.2.2.0", true},
        {"2.2.2.1", "2.2.2.0", true},
        {"2.2.10.0", "2.2.2.0", true},
        {"2.10.0.0", "2.2.2.0", true},
        {"10.0.0.0", "9.99.99.99", true},
        {"2.2.2.0", "2.2.2.0", false},
        {"2.02.2.0", "2.2.2.0", false},
        {"2.2.1.99", "2.2.2.0", false},
        {"1.99.99.99", "2.2.2.0", false},
        // Anything but four numbers is never newer, nor is anything newer than it.
        {"3", "2.2.2.0", false},
        {"3.0.0", "2.2.2.0", false},
        {"3.0.0.0.0", "2.2.2.0", false},
        {"3.0.0.0.", "2.2.2.0", false},
        {"3..0.0", "2.2.2.0", false},
        {"3.0.0.x", "2.2.2.0", false},
        {"3.0.0.-1", "2.2.2.0", false},
        {" 3.0.0.0", "2.2.2.0", false},
        {"3.0.0.1234567890", "2.2.2.0", false},
        {"", "2.2.2.0", false},
        {"3.0.0.0", "", false},
        {"3.0.0.0", "2.2.2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.offered, c.program), c.newer) << c.offered << " / " << c.program;
}

TEST(InstallerFileName, OursWhateverTheAddressSays) {
    struct Case {
        const char* version;
        const char* address;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"2.3.0.0", "http://h/zavurevira/download/ZorvaneSetup.run", "ZorvaneSetup-2.3.0.0.run"},
        {"2.3.0.0", "http://h/x/zorvane_2.3_amd64.deb", "ZorvaneSetup-2.3.0.0.deb"},
        {"2.3.0.0", "http://h/x/zorvane.rpm?mirror=2", "ZorvaneSetup-2.3.0.0.rpm"},
        {"2.3.0.0", "http://h/x/Zorvane.AppImage#top", "ZorvaneSetup-2.3.0.0.AppImage"},
        {"02.3.0.0", "http://h/x/setup.run", "ZorvaneSetup-2.3.0.0.run"},
        {"2.3.0.0", "http://h/zavurevira/download/backuplist.db", "ZorvaneSetup-2.3.0.0"},
        {"2.3.0.0", "http://h/zavurevira/download/config.db", "ZorvaneSetup-2.3.0.0"},
        {"2.3.0.0", "http://h/../../.bashrc", "ZorvaneSetup-2.3.0.0"},
        {"2.3.0.0", "http://h/a.run/..", "ZorvaneSetup-2.3.0.0"},
        {"2.3.0.0", "http://h/a?x=/b.run", "ZorvaneSetup-2.3.0.0"},
        {"2.3.0.0", "http://h/download/", "ZorvaneSetup-2.3.0.0"},
        {"2.3.0.0", "", "ZorvaneSetup-2.3.0.0"},
        {"2.3.0.0/../../x", "http://h/a.run", std::nullopt},
        {"2.3", "http://h/a.run", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstallerFileName(c.version, c.address), c.name) << c.version << " " << c.address;
}

TEST(PrepareInstallerFolder, UserOnlyFolderOfItsOwn) {
    testing::TempFolder data;
    const std::string folder = InstallerFolder(data.path());
    EXPECT_EQ(folder, data / "installer");
    struct stat st {};
    for (const mode_t before : {mode_t{0}, mode_t{0700}, mode_t{0755}, mode_t{0777}}) {
        SCOPED_TRACE(before);
        rmdir(folder.c_str());
        if (before != 0) {
            mkdir(folder.c_str(), before);
            chmod(folder.c_str(), before);
        }
        ASSERT_EQ(PrepareInstallerFolder(data.path()), folder);
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // A link put in its place is not followed.
    testing::TempFolder elsewhere;
    rmdir(folder.c_str());
    symlink(elsewhere.path().c_str(), folder.c_str());
    EXPECT_EQ(PrepareInstallerFolder(data.path()), std::nullopt);
    EXPECT_EQ(PrepareInstallerFolder(""), std::nullopt);
}

TEST(DeleteOldInstallers, EveryZorvaneSetupFileButNoFolder) {
    testing::TempFolder data;
    const std::string installers = InstallerFolder(data.path());
    for (const std::string& folder : {data.path(), installers}) {
        mkdir(folder.c_str(), 0700);
        mkdir((folder + "/ZorvaneSetupFolder").c_str(), 0700);
        for (const char* name :
             {"ZorvaneSetup-2.3.0.0.run", "ZorvaneSetup", "ZorvaneSetup.run.part-x1",
              "zorvanesetup.run", "config.db", "MyZorvaneSetup.run"})
            std::ofstream(folder + "/" + name) << "x";
    }
    DeleteOldInstallers(data.path());
    for (const std::string& folder : {data.path(), installers}) {
        SCOPED_TRACE(folder);
        for (const char* gone :
             {"ZorvaneSetup-2.3.0.0.run", "ZorvaneSetup", "ZorvaneSetup.run.part-x1"})
            EXPECT_FALSE(Exists(folder + "/" + gone)) << gone;
        for (const char* kept :
             {"ZorvaneSetupFolder", "zorvanesetup.run", "config.db", "MyZorvaneSetup.run"})
            EXPECT_TRUE(Exists(folder + "/" + kept)) << kept;
    }
}

}  // namespace
}  // namespace zorvane
