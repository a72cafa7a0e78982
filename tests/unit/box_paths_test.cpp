#include "backup/box_paths.h"

#include <gtest/gtest.h>

namespace zorvane {
namespace {

// The WebDAV paths carry every name escaped; the storage path, sent inside JSON, keeps
// the name's own bytes.
TEST(BoxPaths, NamesAreEscapedForWebDavAndKeptForCommands) {
    struct Case {
        const char* machineId;
        const char* local;
        const char* davFolder;
        const char* davFile;
        const char* storagePath;
    };
    const std::string share = "/webdav/vu%e5%a4%87%e4%bb%bd/";
    for (const Case& c : {
             Case{"PC1-SN", "/home/me/q?1.txt", "PC1-SN/home/me/", "q%3f1.txt",
                  "/zorva/storage/vu备份/PC1-SN/home/me/q?1.txt"},
             Case{"PC1-WD 01#", "/home/[x]/a b", "PC1-WD%2001%23/home/%5bx%5d/", "a%20b",
                  "/zorva/storage/vu备份/PC1-WD 01#/home/[x]/a b"},
             Case{"PC1-SN", "/home/宝/\"q\"\n", "PC1-SN/home/%e5%ae%9d/", "%22q%22%0a",
                  "/zorva/storage/vu备份/PC1-SN/home/宝/\"q\"\n"},
         }) {
        const BoxPaths paths = BoxPathsOf(c.machineId, c.local, false);
        EXPECT_EQ(paths.davFolder, share + c.davFolder) << c.local;
        EXPECT_EQ(paths.davFile, share + c.davFolder + c.davFile) << c.local;
        EXPECT_EQ(paths.storagePath, c.storagePath) << c.local;
    }
}

}  // namespace
}  // namespace zorvane
