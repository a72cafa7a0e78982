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

// Rows written by earlier installations keep their keys.
TEST(PathMd5, RepresentablePathsKeepTheDigestOfTheirGbkText) {
    struct Case {
        const char* path;
        const char* digest;
    };
    for (const Case& c : {Case{"/home/me/宝.jpg", "a3d35d62274b99d1ada05c9e1adbe2ea"},
                          Case{"/home/me/a.txt", "ac95f17ef6619bf9363488685021d762"},
                          Case{"/home/me/艖.txt", "8c3cecf566df58b9110aac1f8c37c4b2"},
                          Case{"/home/me/馃榾.txt", "fee19d3266aa6d15a152668b0d588758"}}) {
        EXPECT_EQ(PathMd5(c.path), c.digest) << c.path;
        EXPECT_EQ(PathMd5(c.path), FormerPathMd5(c.path)) << c.path;
    }
}

// A path the code page can't hold: its bytes are often the GBK text of another name
// ("ő" is the GBK of "艖", "😀" of "馃榾"), and GBK turns each such character into "?",
// so the former keys gave such pairs one row and one of the files never went.
TEST(PathMd5, PathsOutsideGbkGetKeysNoOtherPathHas) {
    const std::string pairs[][2] = {
        {"/a/ő.txt", "/a/艖.txt"},
        {"/a/😀.txt", "/a/馃榾.txt"},
        {"/a/bad\xB1\xA6.txt", "/a/bad宝.txt"},
        {"/a/\xF3\xA0\x81\x81.txt", "/a/.txt"},  // a tag character, which GBK drops
        {"/a/😀.txt", "/a/😁.txt"},
        {"/a/\xFF.txt", "/a/\xFE.txt"},
        {"/a/क.txt", "/a/ख.txt"},
    };
    for (const auto& [one, other] : pairs) {
        EXPECT_NE(PathMd5(one), PathMd5(other)) << one << " " << other;
        EXPECT_NE(PathMd5(one), FormerPathMd5(one)) << one;
    }
    EXPECT_EQ(FormerPathMd5("/a/ő.txt"), FormerPathMd5("/a/艖.txt"));
    EXPECT_EQ(PathMd5("/a/😀.txt"), Md5TextHex("\xFF/a/😀.txt"));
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
