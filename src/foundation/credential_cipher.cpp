#include "foundation/credential_cipher.h"

#include <algorithm>

#include "foundation/des_core.h"

namespace zorvane {
namespace {

constexpr std::size_t kBlock = 8;
constexpr std::size_t kMaxTextLength = 256;

std::uint64_t LoadBlock(const char* bytes) {
    std::uint64_t block = 0;
    for (std::size_t i = 0; i < kBlock; ++i)
        block = (block << 8) | static_cast<unsigned char>(bytes[i]);
    return block;
}

void StoreBlock(std::uint64_t block, std::string& out) {
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((block >> shift) & 0xFF);
}

std::uint64_t EncipherBlock(std::uint64_t block, std::uint64_t k1) {
    const std::uint64_t permuted = des::InitialPermutation(block);
    const auto left = static_cast<std::uint32_t>(permuted >> 32);
    const auto right = static_cast<std::uint32_t>(permuted);
    const std::uint32_t newRight = left ^ des::Feistel(right, k1);
    return des::FinalPermutation((std::uint64_t{right} << 32) | newRight);
}

std::uint64_t DecipherBlock(std::uint64_t block, std::uint64_t k1) {
    const std::uint64_t permuted = des::InitialPermutation(block);
    const auto a = static_cast<std::uint32_t>(permuted >> 32);
    const auto b = static_cast<std::uint32_t>(permuted);
    const std::uint32_t left = b ^ des::Feistel(a, k1);
    return des::FinalPermutation((std::uint64_t{left} << 32) | a);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

CredentialKey CredentialSetKey(std::string_view keySetting) {
    char block[kBlock];
    std::fill(std::begin(block), std::end(block), ' ');
    std::copy_n(keySetting.begin(), std::min(keySetting.size(), kBlock), block);
    return CredentialKey{des::KeySchedule(LoadBlock(block))[0]};
}

std::string CredentialEncrypt(const CredentialKey& key, std::string_view legacyPassword) {
    std::string input(legacyPassword);
    input += '\0';
    input.resize((input.size() + kBlock - 1) / kBlock * kBlock, ' ');

    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(input.size() * 2);
    for (std::size_t offset = 0; offset < input.size(); offset += kBlock) {
        std::string cipher;
        StoreBlock(EncipherBlock(LoadBlock(input.data() + offset), key.k1), cipher);
        for (const char c : cipher) {
            const auto byte = static_cast<unsigned char>(c);
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

std::string CredentialDecrypt(const CredentialKey& key, std::string_view text) {
    text = text.substr(0, kMaxTextLength);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);

    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));

    std::string plain;
    for (std::size_t offset = 0; offset + kBlock <= bytes.size(); offset += kBlock)
        StoreBlock(DecipherBlock(LoadBlock(bytes.data() + offset), key.k1), plain);

    plain.resize(std::min(plain.find('\0'), plain.size()));
    // The first character is never trimmed: a password of one blank survives.
    while (plain.size() > 1 && plain.back() == ' ') plain.pop_back();
    return plain;
}

}  // namespace zorvane
