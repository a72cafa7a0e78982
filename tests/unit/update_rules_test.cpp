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

TEST(IsNewerVersion, ComparesTheTextsNotTheNumbers) {
    struct Case {
        const char* offered;
        bool newer;
    };
    for (const Case& c :
         {Case{"2.3.0.0", true}, Case{"2.2.2.1", true}, Case{"2.2.2.0", false},
          Case{"2.2.10.0", false}, Case{"2.10.0.0", false}, Case{"", false}, Case{"3", true}})
        EXPECT_EQ(IsNewerVersion(c.offered, "2.2.2.0"), c.newer) << c.offered;
}

TEST(InstallerLocalPath, OnlyAFileOfTheDataFolder) {
    struct Case {
        const char* folder;
        const char* address;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"/d", "http://h/zavurevira/download/ZorvaneSetup.run", "/d/ZorvaneSetup.run"},
        {"/d", "ZorvaneSetup.run", "/d/ZorvaneSetup.run"},
        {"/d", "http://h/a?x=1", "/d/a?x=1"},
        {"/d", "http://h/download/", std::nullopt},
        {"/d", "http://h/..", std::nullopt},
        {"/d", "http://h/.", std::nullopt},
        {"", "http://h/ZorvaneSetup.run", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstallerLocalPath(c.folder, c.address), c.path) << c.address;
}

TEST(DeleteOldInstallers, EveryZorvaneSetupFileButNoFolder) {
    testing::TempFolder data;
    mkdir((data / "ZorvaneSetupFolder").c_str(), 0700);
    for (const char* name : {"ZorvaneSetup-2.3.0.0.run", "ZorvaneSetup", "ZorvaneSetup.run.part-x1",
                             "zorvanesetup.run", "config.db", "MyZorvaneSetup.run"})
        std::ofstream(data / name) << "x";
    DeleteOldInstallers(data.path());
    for (const char* gone :
         {"ZorvaneSetup-2.3.0.0.run", "ZorvaneSetup", "ZorvaneSetup.run.part-x1"})
        EXPECT_FALSE(Exists(data / gone)) << gone;
    for (const char* kept :
         {"ZorvaneSetupFolder", "zorvanesetup.run", "config.db", "MyZorvaneSetup.run"})
        EXPECT_TRUE(Exists(data / kept)) << kept;
}

}  // namespace
}  // namespace zorvane
