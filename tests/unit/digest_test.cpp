#include "foundation/digest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "temp_folder.h"

namespace zorvane {
namespace {

TEST(Md5, MatchesRfc1321Vectors) {
    EXPECT_EQ(Md5TextHex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5TextHex("abc"), "900150983cd24fb0d6963f7d28e17f72");

    Md5Stream pieces;
    pieces.update("a", 1);
    pieces.update("bc", 2);
    EXPECT_EQ(Md5Hex(pieces.finish()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(PathMd5, DigestsTheGbkTextOfARepresentablePath) {
    EXPECT_EQ(PathMd5("/home/me/宝.jpg"), "a3d35d62274b99d1ada05c9e1adbe2ea");
    EXPECT_EQ(PathMd5("/home/me/a.txt"), Md5TextHex("/home/me/a.txt"));
}

// GBK turns every such character into "?", so the legacy digest would give these
// files one row between them and one of them would never be backed up.
TEST(PathMd5, NamesOutsideGbkGetDigestsOfTheirOwn) {
    const std::string pairs[][2] = {
        {"/a/😀.txt", "/a/😁.txt"},
        {"/a/\xFF.txt", "/a/\xFE.txt"},
        {"/a/क.txt", "/a/ख.txt"},
    };
    for (const auto& [one, other] : pairs) {
        EXPECT_NE(PathMd5(one), PathMd5(other)) << one;
        EXPECT_EQ(PathMd5(one), Md5TextHex(one));
    }
    EXPECT_EQ(PathMd5("/a/😀.txt"), "ada29ad533fee5904f99cc61d84a5fd4");
}

TEST(FileMd5, DigestsContentOrReportsTheOpenError) {
    testing::TempFolder folder;
    std::ofstream(folder / "abc") << "abc";
    std::string hex;
    EXPECT_EQ(FileMd5(folder / "abc", hex), 0);
    EXPECT_EQ(hex, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(UpdateFileMd5(folder / "abc", hex), 1);

    EXPECT_EQ(FileMd5(folder / "missing", hex), ENOENT);
    EXPECT_EQ(hex, "");
    EXPECT_EQ(UpdateFileMd5(folder / "missing", hex), 0);
    EXPECT_EQ(UpdateFileMd5("", hex), 0);
}

TEST(ElfHash, MatchesTheElfStringHash) {
    EXPECT_EQ(ElfHash(""), 0u);
    EXPECT_EQ(ElfHash("a"), 0x61u);
    EXPECT_EQ(ElfHash("alice"), 0x682f95u);
    EXPECT_EQ(ElfHash("abcdefghijklmnop"), 0xbb9a310u);  // long enough to fold the high nibble
}

}  // namespace
}  // namespace zorvane
