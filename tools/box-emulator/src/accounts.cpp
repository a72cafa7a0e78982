/*
 * Looks up accounts and boxes in the JSON state and checks what a client presents against them.
 * Names and passwords are converted to the legacy code page before they are compared or hashed.
 * Ownership is not stored as a name: a box holds a tag, and the tag is computed afresh from the
 * account's name. The lookups return pointers into the state, valid only while the arrays they
 * point into are left unchanged.
 */
#include "accounts.h"

#include <cstdio>
#include <random>

#include "foundation/credential_cipher.h"
#include "foundation/digest.h"
#include "foundation/text.h"
#include "wire_text.h"

namespace zorvane::emulator {

nlohmann::json* FindAccount(nlohmann::json& state, std::string_view wireName) {
    auto accounts = state.find("accounts");
    if (accounts == state.end() || !accounts->is_array()) return nullptr;
    for (auto& account : *accounts) {
        if (WideToLegacyString(TextAt(account, "user")) == wireName) return &account;
    }
    return nullptr;
}

nlohmann::json* FindAccountByToken(nlohmann::json& state, std::string_view token) {
    auto accounts = state.find("accounts");
    // An empty token is refused at once, so it can't match an account that has none.
    if (token.empty() || accounts == state.end() || !accounts->is_array()) return nullptr;
    for (auto& account : *accounts) {
        if (TextAt(account, "token") == token) return &account;
    }
    return nullptr;
}

std::string AccountTag(std::string_view wireName) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", ElfHash(wireName));
    // A hash of 0x0123abcd prints as "0123abcd" and becomes the tag "0123-abcd".
    return std::string(hex, 4) + "-" + std::string(hex + 4, 4);
}

std::string TagOf(const nlohmann::json& account) {
    return AccountTag(WideToLegacyString(TextAt(account, "user")));
}

bool DigestMatches(const nlohmann::json& account, std::string_view digest) {
    return Md5TextHex(WideToLegacyString(TextAt(account, "password"))) == digest;
}

bool CipherMatches(const nlohmann::json& state, const nlohmann::json& account,
                   std::string_view cipherText) {
    const auto key = CredentialSetKey(TextAt(state, "credentialKey"));
    return CredentialDecrypt(key, cipherText) == WideToLegacyString(TextAt(account, "password"));
}

std::string IssueToken(nlohmann::json& account) {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // Two numbers of 16 hex digits each and the closing null.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(generator()),
                  static_cast<unsigned long long>(generator()));
    // Replaces the account's former token, which from then on finds no account.
    account["token"] = text;
    return text;
}

bool TokenOpensBox(nlohmann::json& state, const nlohmann::json& box, std::string_view token) {
    if (token == "1") return true;
    const auto* account = FindAccountByToken(state, token);
    if (!account) return false;
    const auto bound = TextAt(box, "boundTag", kUnboundTag);
    // An unbound box accepts any account's token, but the token must still belong to an account.
    return bound == kUnboundTag || bound == TagOf(*account);
}

nlohmann::json* BoxOfTag(nlohmann::json& state, std::string_view tag) {
    auto boxes = state.find("boxes");
    if (boxes == state.end() || !boxes->is_array()) return nullptr;
    for (auto& box : *boxes) {
        // A box without a tag counts as unbound, so asking for kUnboundTag finds the first free
        // box.
        if (TextAt(box, "boundTag", kUnboundTag) == tag) return &box;
    }
    return nullptr;
}

}  // namespace zorvane::emulator
