#include "protocol/json_message.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace zorvane {
namespace {

TEST(JsonLayout, TwoMemberCommandIsPrintedByteForByte) {
    EXPECT_EQ(JsonRequest("SETCFG", "REBOOT").print(),
              "{\n\t\"METHOD\":\t\"SETCFG\",\n\t\"TYPE\":\t\"REBOOT\"\n}");
}

TEST(JsonLayout, FolderListObjectsSitTwoLevelsDeeper) {
    const auto text = JsonRequest("RECOVERY", "ADDPERMANENTFOLDER")
                          .addFolderList({"/zorva/storage/a", "/b&c"})
                          .print();
    EXPECT_EQ(text,
              "{\n\t\"METHOD\":\t\"RECOVERY\",\n\t\"TYPE\":\t\"ADDPERMANENTFOLDER\",\n"
              "\t\"FOLDERLIST\":\t[{\n\t\t\t\"FOLDER\":\t\"/zorva/storage/a\"\n\t\t}, {\n"
              "\t\t\t\"FOLDER\":\t\"/b&c\"\n\t\t}]\n}");
}

TEST(JsonLayout, HighBytesStayAndControlsAreEscaped) {
    const auto text = JsonRequest().add("NAME", "宝\x01\"\t").print();
    EXPECT_EQ(text, "{\n\t\"NAME\":\t\"宝\\u0001\\\"\\t\"\n}");
}

TEST(JsonLayout, RedactedCopyHidesSecretsOnly) {
    const JsonRequest request = JsonRequest("SETCFG", "LOGIN")
                                    .add("token", "t0k")
                                    .add("passwd", "c1pher")
                                    .add("username", "alice");
    const std::string redacted = request.printRedacted().value();
    EXPECT_EQ(redacted.find("t0k"), std::string::npos);
    EXPECT_EQ(redacted.find("c1pher"), std::string::npos);
    EXPECT_NE(redacted.find("alice"), std::string::npos);
    EXPECT_NE(request.print()->find("c1pher"), std::string::npos);
}

TEST(JsonAnswer, MembersAreFoundInAnyCaseAndOnlyAsStrings) {
    const JsonAnswer answer(R"({"result": "0", "NUMBER": 0, "Host": "box"})");
    EXPECT_EQ(answer.text("RESULT"), "0");
    EXPECT_EQ(answer.text("host"), "box");
    EXPECT_FALSE(answer.text("NUMBER"));
    EXPECT_FALSE(JsonAnswer("").parsed());
    EXPECT_FALSE(JsonAnswer("<html>").text("RESULT"));
}

TEST(JsonAnswer, TextToIntReadsLikeTheBox) {
    struct Case {
        const char* text;
        int value;
    };
    for (const Case& c :
         {Case{"0", 0}, Case{" 42x", 42}, Case{"-3", -3}, Case{"abc", 0}, Case{"", 0}})
        EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
}

TEST(JsonAnswer, NumbersOutsideTheirRangeAreNoAnswer) {
    struct Case {
        const char* text;
        long long min, max;
        std::optional<long long> value;
    };
    for (const Case& c : {
             Case{"12", 1, 12, 12},
             Case{"13", 1, 12, std::nullopt},
             Case{" 7x", 0, 10, 7},
             Case{"abc", 0, 10, 0},
             Case{"-1", 0, 10, std::nullopt},
             Case{"9223372036854775807", 0, LLONG_MAX, LLONG_MAX},
             Case{"9223372036854775808", 0, LLONG_MAX, std::nullopt},
             Case{"-99999999999999999999", LLONG_MIN, 0, std::nullopt},
             Case{"2147483648", INT_MIN, INT_MAX, std::nullopt},
         })
        EXPECT_EQ(NumberInRange(c.text, c.min, c.max), c.value) << c.text;
}

}  // namespace
}  // namespace zorvane
