/*
 * Checks how the emulator takes apart what a client sends: the form body, the JSON inside it, and
 * the storage paths it names. SplitFormBody yields the parameter and an optional token,
 * ParseWireJson and DumpWireJson carry strings byte for byte, and StorageFile maps a path to a
 * file below the root or to an empty string.
 */
#include <gtest/gtest.h>

#include "box_paths.h"
#include "wire_text.h"

namespace zorvane::emulator {
namespace {

TEST(EmulatorWire, FormBodySplitsAtFirstParameterAndLastToken) {
    struct Case {
        std::string body;
        bool withToken;
        bool ok;
        std::string parameter;
        std::string token;
    };
    // In the first body "&token=" occurs twice; the split takes the last one, so the JSON keeps
    // "a&token=b". Without a token expected, the rest of the body is the parameter, with "&" and
    // "%20" left undecoded.
    const Case cases[] = {
        {"parameter={\"F\":\"a&token=b\"}&token=tok", true, true, "{\"F\":\"a&token=b\"}", "tok"},
        {"parameter={\"F\":\"a&b=%20\"}", false, true, "{\"F\":\"a&b=%20\"}", ""},
        {"parameter={}&token=", true, true, "{}", ""},
        {"parameter={}", true, false, "", ""},
        {"{}&token=1", true, false, "", ""},
    };
    for (const auto& c : cases) {
        FormBody form;
        ASSERT_EQ(SplitFormBody(c.body, c.withToken, form), c.ok) << c.body;
        if (!c.ok) continue;
        EXPECT_EQ(form.parameter, c.parameter) << c.body;
        // value_or makes a missing token and an empty one compare equal here.
        EXPECT_EQ(form.token.value_or(""), c.token) << c.body;
    }
}

TEST(EmulatorWire, StringsKeepTheirBytesWhateverTheEncoding) {
    nlohmann::json parsed;
    // GBK name beside a UTF-8 path, as the client sends them.
    ASSERT_TRUE(ParseWireJson(
        "{\n\t\"username\":\t\"\xd5\xc5\",\n\t\"PATH\":\t\"/\xe7\x85\xa7\"\n}", parsed));
    EXPECT_EQ(Member(parsed, "username"), "\xd5\xc5");
    EXPECT_EQ(Member(parsed, "PATH"), "/\xe7\x85\xa7");
    // These two bytes are not valid UTF-8, which nlohmann's dump() rejects by default, so the
    // output has to carry them unchanged.
    EXPECT_EQ(DumpWireJson({{"error", "\xc3\xdc"}}), "{\"error\":\"\xc3\xdc\"}");
    EXPECT_FALSE(ParseWireJson("{\"a\":", parsed));
}

TEST(EmulatorWire, StoragePathsStayInsideTheShare) {
    const std::string root = "/stack";
    struct Case {
        std::string path;
        std::string file;
    };
    // An empty file means the path is refused. Dot segments, doubled or trailing slashes, the bare
    // prefix and a longer first name such as "storageX" are refused rather than normalized.
    const Case cases[] = {
        {"/zorva/storage/vu备份/a b.bin", "/stack/box/S1/webdav/vu备份/a b.bin"},
        {"/zorva/storage/../etc/passwd", ""},
        {"/zorva/storage/a/./b", ""},
        {"/zorva/storage/a//b", ""},
        {"/zorva/storage/a/", ""},
        {"/zorva/storage/", ""},
        {"/zorva/storageX/a", ""},
        {"/etc/passwd", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StorageFile(root, "S1", c.path), c.file) << c.path;
    // The box name becomes a path segment as well, so ".." is refused there too.
    EXPECT_EQ(StorageFile(root, "..", "/zorva/storage/a"), "");
}

}  // namespace
}  // namespace zorvane::emulator
