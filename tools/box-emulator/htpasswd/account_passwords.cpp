/*
 * Turns the accounts of the JSON state file into htpasswd lines. Reading and writing are separate
 * steps joined by a list of credentials, so a caller can compare two lists before it pays for
 * hashing. The password in that list is already the cipher's text, and that text is what gets
 * hashed. Failures come back as -1, with a message on standard error for some of them.
 */
#include "account_passwords.h"

#include <crypt.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "foundation/credential_cipher.h"
#include "foundation/text.h"

namespace zorvane {
namespace {

// bcrypt's cost 5 (htpasswd's default): Apache checks the hash on every request.
constexpr unsigned long kBcryptCost = 5;

int HashPassword(const std::string& password, std::string& out) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // With no random bytes passed in, the library draws the salt from the system, so the same
    // password gives a different hash each time.
    if (!crypt_gensalt_rn("$2b$", kBcryptCost, nullptr, 0, salt, sizeof salt)) return -1;
    // crypt_r needs its work area zeroed before the first use.
    crypt_data data{};
    const char* hash = crypt_r(password.c_str(), salt, &data);
    // libcrypt may report failure as a string starting with "*" instead of a null pointer.
    if (!hash || hash[0] == '*') return -1;
    out = hash;
    return 0;
}

int ReadState(const std::string& statePath, nlohmann::json& out) {
    std::ifstream in(statePath, std::ios::binary);
    if (!in) return -1;
    try {
        out = nlohmann::json::parse(in);
        return 0;
    } catch (const nlohmann::json::exception& e) {
        std::cerr << "box-htpasswd: " << statePath << ": " << e.what() << "\n";
        return -1;
    }
}

}  // namespace

int ReadCredentialKeySetting(const std::string& statePath, std::string& out) {
    nlohmann::json state;
    if (ReadState(statePath, state) != 0) return -1;
    const auto key = state.find("credentialKey");
    if (key == state.end() || !key->is_string()) return -1;
    out = key->get<std::string>();
    return 0;
}

// A missing or wrongly typed member throws and fails the whole read, while an unusable name costs
// just that account.
int ReadDavCredentials(const std::string& statePath, std::vector<DavCredential>& out) {
    nlohmann::json state;
    if (ReadState(statePath, state) != 0) return -1;
    try {
        const CredentialKey key = CredentialSetKey(state.at("credentialKey").get<std::string>());
        // Collected in a local list, so `out` is untouched when a later account throws.
        std::vector<DavCredential> credentials;
        for (const auto& account : state.at("accounts")) {
            const std::string user = WideToLegacyString(account.at("user").get<std::string>());
            if (user.find_first_of(":\r\n") != std::string::npos) {
                std::cerr << "box-htpasswd: account name unusable in htpasswd: " << user << "\n";
                continue;
            }
            const std::string password =
                WideToLegacyString(account.at("password").get<std::string>());
            credentials.push_back({user, CredentialEncrypt(key, password)});
        }
        out = std::move(credentials);
        return 0;
    } catch (const nlohmann::json::exception& e) {
        std::cerr << "box-htpasswd: " << statePath << ": " << e.what() << "\n";
        return -1;
    }
}

int WriteHtpasswd(const std::vector<DavCredential>& credentials, const std::string& path) {
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const auto& credential : credentials) {
            std::string hash;
            if (HashPassword(credential.password, hash) != 0) {
                std::cerr << "box-htpasswd: cannot hash the password of " << credential.user
                          << "\n";
                // Returns before the rename, so the file at `path` keeps its former lines.
                return -1;
            }
            out << credential.user << ":" << hash << "\n";
        }
        // Closed before the check, so that an error in the last flush is seen too.
        out.close();
        if (!out) return -1;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0 ? 0 : -1;
}

}  // namespace zorvane
