/*
 * Checks the DES primitives against known results, then the password form built on them. A key
 * text becomes a CredentialKey through CredentialSetKey, and CredentialEncrypt and
 * CredentialDecrypt carry a password to lower-case hex and back under it. The later tests lean on
 * the earlier ones: a wrong table or round shows in the DesTables tests, while a failure only in
 * the CredentialCipher tests points to padding, hex or block splitting.
 */
#include "foundation/credential_cipher.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/des_core.h"

namespace zorvane {
namespace {

// The worked DES example of key 133457799BBCDFF1 and plaintext 0123456789ABCDEF,
// whose intermediate values are published along with the cipher text.
constexpr std::uint64_t kKey = 0x133457799BBCDFF1;
constexpr std::uint64_t kPlain = 0x0123456789ABCDEF;

TEST(DesTables, SixteenRoundsReproducePublishedVectors) {
    EXPECT_EQ(des::EncryptBlock(kPlain, des::KeySchedule(kKey)), 0x85E813540F0AB405u);
    EXPECT_EQ(des::EncryptBlock(0x8787878787878787, des::KeySchedule(0x0E329232EA6D0D73)), 0u);
}

TEST(DesTables, FirstRoundMatchesTheWorkedExample) {
    const auto keys = des::KeySchedule(kKey);
    EXPECT_EQ(keys[0], 0x1B02EFFC7072u);
    EXPECT_EQ(des::InitialPermutation(kPlain), 0xCC00CCFFF0AAF0AAu);
    EXPECT_EQ(des::Feistel(0xF0AAF0AA, keys[0]), 0x234AA9BBu);
    EXPECT_EQ(des::FinalPermutation(des::InitialPermutation(kPlain)), kPlain);
}

TEST(CredentialCipher, KeyUsesFirstEightCharactersBlankPadded) {
    const auto k1 = [](std::string_view s) { return CredentialSetKey(s).k1; };
    // The escapes spell kKey byte by byte from its highest byte, so the result must equal keys[0]
    // of the test above.
    EXPECT_EQ(k1("\x13\x34\x57\x79\x9B\xBC\xDF\xF1"), 0x1B02EFFC7072u);
    EXPECT_EQ(k1("abcdefghij"), k1("abcdefgh"));
    EXPECT_EQ(k1("abc"), k1("abc     "));
}

TEST(CredentialCipher, TextFormLengthFollowsBlankPadding) {
    const CredentialKey key = CredentialSetKey("k3y-for-it");
    struct Case {
        std::string password;
        std::size_t length;
    };
    // A closing zero is enciphered with the text: seven characters and the zero fill one block of
    // 8 bytes, or 16 digits, while eight characters spill into a second block, giving 32. 127
    // characters make 128 bytes, 16 blocks and 256 digits.
    for (const Case& c : {Case{"", 16}, Case{"abc", 16}, Case{"abcdefg", 16}, Case{"abcdefgh", 32},
                          Case{std::string(127, 'x'), 256}}) {
        const std::string text = CredentialEncrypt(key, c.password);
        EXPECT_EQ(text.size(), c.length) << c.password;
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    // "abc" is enciphered as one block: the bytes, a zero and four blanks.
    const std::string abc = CredentialEncrypt(key, "abc");
    EXPECT_EQ(CredentialDecrypt(key, abc), "abc");
    // These eight bytes already fill a block, so their own closing zero goes into a second one and
    // only the first 16 digits can match.
    EXPECT_EQ(CredentialEncrypt(key, std::string("abc\0    ", 8)).substr(0, 16), abc);
}

TEST(CredentialCipher, RoundTripsPasswords) {
    const CredentialKey key = CredentialSetKey("k3y-for-it");
    for (const std::string& password :
         std::vector<std::string>{"a", "secret", "exactly8", "\xB1\xA6\xB1\xA6 gbk", " ", "x y",
                                  std::string(127, 'p')}) {
        EXPECT_EQ(CredentialDecrypt(key, CredentialEncrypt(key, password)), password) << password;
    }
}

TEST(CredentialCipher, DecryptRules) {
    const CredentialKey key = CredentialSetKey("k3y-for-it");
    std::string upper = CredentialEncrypt(key, "secret");
    for (char& c : upper) c = static_cast<char>(toupper(c));
    EXPECT_EQ(CredentialDecrypt(key, upper + "  "), "secret");
    // Blanks at the end of a password are lost in decryption.
    EXPECT_EQ(CredentialDecrypt(key, CredentialEncrypt(key, "pw  ")), "pw");
    EXPECT_EQ(CredentialDecrypt(key, ""), "");
    // A trailing part shorter than a block is ignored.
    EXPECT_EQ(CredentialDecrypt(key, CredentialEncrypt(key, "secret") + "abcd"), "secret");
}

// Cipher bytes of zero are ordinary bytes: written as "00" and read back.
TEST(CredentialCipher, ZeroCipherBytesSurvive) {
    const CredentialKey key = CredentialSetKey("k3y-for-it");
    int found = 0;
    for (int i = 0; i < 20000 && found < 3; ++i) {
        const std::string password = "p" + std::to_string(i);
        const std::string text = CredentialEncrypt(key, password);
        bool zeroByte = false;
        // Stepping by two keeps to byte boundaries, so the middle of "a00b" is not taken for a
        // zero byte.
        for (std::size_t k = 0; k < text.size(); k += 2) zeroByte |= text.compare(k, 2, "00") == 0;
        if (!zeroByte) continue;
        ++found;
        EXPECT_EQ(CredentialDecrypt(key, text), password);
    }
    EXPECT_EQ(found, 3);
}

}  // namespace
}  // namespace zorvane
