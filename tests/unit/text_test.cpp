#include "foundation/text.h"

#include <gtest/gtest.h>

namespace zorvane {
namespace {

TEST(LegacyText, ConvertsToGbkAndMarksWhatItCannotRepresent) {
    const LegacyText chinese = ToLegacy("宝a");
    EXPECT_EQ(chinese.bytes,
              "\xB1\xA6"
              "a");
    EXPECT_TRUE(chinese.exact);

    const LegacyText emoji = ToLegacy("x😀y");
    EXPECT_EQ(emoji.bytes, "x?y");
    EXPECT_FALSE(emoji.exact);

    const LegacyText broken = ToLegacy(
        "a\xFF"
        "b");
    EXPECT_EQ(broken.bytes, "a?b");
    EXPECT_FALSE(broken.exact);

    EXPECT_EQ(LegacyToWide("\xB1\xA6"
                           "a"),
              "宝a");
}

TEST(LegacyText, LimitCutsAtACharacterBoundary) {
    const LegacyText cut = ToLegacy("宝宝", 3);
    EXPECT_EQ(cut.bytes, "\xB1\xA6");
    EXPECT_FALSE(cut.exact);
    EXPECT_EQ(WideToLegacyString("abc", 3), "abc");
}

struct Case {
    const char* in;
    const char* out;
};

TEST(Escapes, EscapeNonAsciiOnlyTouchesHighBytes) {
    for (const Case& c : {Case{"a/b?c&d+e", "a/b?c&d+e"}, Case{"宝", "%e5%ae%9d"}})
        EXPECT_EQ(EscapeNonAscii(c.in), c.out) << c.in;
}

TEST(Escapes, PathSpecialsEscapePercentFirst) {
    for (const Case& c : {Case{"100%", "100%25"}, Case{"100%20", "100%2520"},
                          Case{"a b#1%.txt", "a%20b%231%25.txt"}})
        EXPECT_EQ(EscapePathSpecials(c.in), c.out) << c.in;
}

// Names that once went out as they are: "?" cut the path into a query, "#" into a
// fragment, "[" and the like made the request's address one neon would not send
// credentials for, and controls broke the request line.
TEST(Escapes, PathSpecialsEscapeWhatAPathSegmentCannotCarry) {
    for (const Case& c :
         {Case{"q?1.txt", "q%3f1.txt"}, Case{"[x]", "%5bx%5d"}, Case{"a\\b", "a%5cb"},
          Case{"^|`", "%5e%7c%60"}, Case{"\"q\"", "%22q%22"}, Case{"<{}>", "%3c%7b%7d%3e"},
          Case{"a\nb\r\t\x01\x7f", "a%0ab%0d%09%01%7f"}, Case{";+:@", "%3b%2b%3a%40"},
          Case{"/home/-._~!$&'()*,=/", "/home/-._~!$&'()*,=/"}, Case{"宝", "宝"}})
        EXPECT_EQ(EscapePathSpecials(c.in), c.out) << c.in;
}

// Every byte a name may hold reaches the box as itself: what goes out is made of path
// characters and escapes only, and decodes to the name.
TEST(Escapes, EveryNameByteSurvivesTheBoxPathForm) {
    const std::string_view pathCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'()*,=%";
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == '/') continue;
        const std::string name = "n" + std::string(1, static_cast<char>(byte));
        const std::string sent = EscapeNonAscii(EscapePathSpecials(name));
        EXPECT_EQ(sent.find_first_not_of(pathCharacters), std::string::npos) << byte;
        EXPECT_EQ(PercentDecodeUtf8(sent), name) << byte;
    }
}

TEST(Escapes, BoxPathOfALocalNameGoesOutEscapedTwice) {
    EXPECT_EQ(EscapeNonAscii(EscapePathSpecials("vu备份/a b#1%.txt")),
              "vu%e5%a4%87%e4%bb%bd/a%20b%231%25.txt");
}

TEST(FormUrl, EncodeKeepsOnlyLettersAndDigits) {
    std::string text = "Ab1-/宝";
    FormUrlEncode(text);
    EXPECT_EQ(text, "Ab1%2d%2f%e5%ae%9d");
}

TEST(FormUrl, DecodeKeepsIncompleteOrInvalidEscapes) {
    for (const Case& c : {Case{"a+b%2", "a b%2"}, Case{"%zz1", "%zz1"}, Case{"%41%4a", "AJ"},
                          Case{"50%", "50%"}, Case{"%e5%ae%9d", "宝"}}) {
        std::string text = c.in;
        FormUrlDecode(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(PercentDecode, DecodesUtf8EscapesAndStopsAtZero) {
    for (const Case& c : {Case{"%E5%AE%9D", "宝"}, Case{"a%20b", "a b"}, Case{"ab%00cd", "ab"},
                          Case{"%4zq", "\x04q"}, Case{"plain", "plain"}})
        EXPECT_EQ(PercentDecodeUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zorvane
