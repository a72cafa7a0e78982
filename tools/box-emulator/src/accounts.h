#pragma once

// Accounts of the state as the box and the cloud see them: names arrive in the
// client's legacy code page, passwords as MD5 digests (cloud) or in the credential
// cipher's text form (box), and an account owns a box through its tag.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zorvane::emulator {

inline constexpr std::string_view kUnboundTag = "0000-0000";

// Login codes of our own making, shared by the cloud and the box (see README).
inline constexpr const char* kWrongPassword = "10005";
inline constexpr const char* kUnknownUser = "10006";

// The account whose name, in the legacy code page, is `wireName`; nullptr when none.
nlohmann::json* FindAccount(nlohmann::json& state, std::string_view wireName);
nlohmann::json* FindAccountByToken(nlohmann::json& state, std::string_view token);

// First four and last four of the "%08x" ELF hash of the name's legacy-code-page bytes.
std::string AccountTag(std::string_view wireName);
std::string TagOf(const nlohmann::json& account);

// The cloud login's digest: lowercase hex MD5 of the password's legacy bytes.
bool DigestMatches(const nlohmann::json& account, std::string_view digest);

// The box login's cipher text, deciphered with the state's credential key.
bool CipherMatches(const nlohmann::json& state, const nlohmann::json& account,
                   std::string_view cipherText);

// A fresh session token for `account`, stored in it.
std::string IssueToken(nlohmann::json& account);

// Whether a box command's token opens `box`: "1" (LAN session) always does; otherwise
// it must be the token last issued to the owner of the box, or to any account while
// the box is not bound.
bool TokenOpensBox(nlohmann::json& state, const nlohmann::json& box, std::string_view token);

// The first box bound to `tag`; nullptr when none.
nlohmann::json* BoxOfTag(nlohmann::json& state, std::string_view tag);

}  // namespace zorvane::emulator
