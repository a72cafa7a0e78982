// box-htpasswd: writes the htpasswd file of the box's WebDAV tree from the emulator state.
//   box-htpasswd STATE OUT            once
//   box-htpasswd STATE OUT --follow   and again whenever the accounts or the key change
//                                     (the state file is polled once a second)
//   box-htpasswd --key STATE          prints the state's credential key
//   box-htpasswd --cipher STATE USER  prints the WebDAV password of USER (the cipher's text)

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "account_passwords.h"
#include "foundation/text.h"

namespace zorvane {
namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

using FileStamp = std::tuple<long long, long long, long long, long long>;

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec, static_cast<long long>(st.st_ino), st.st_size};
}

int Follow(const std::string& state, const std::string& out, std::vector<DavCredential> written) {
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);
    FileStamp seen = StampOf(state);
    while (!stopRequested) {
        sleep(1);
        const FileStamp stamp = StampOf(state);
        if (stamp == seen) continue;
        std::vector<DavCredential> credentials;
        // A state file caught half-written is read again on the next round.
        if (ReadDavCredentials(state, credentials) != 0) continue;
        seen = stamp;
        if (credentials == written) continue;
        if (WriteHtpasswd(credentials, out) == 0) written = std::move(credentials);
    }
    return 0;
}

int Write(const std::string& state, const std::string& out, bool follow) {
    std::vector<DavCredential> credentials;
    if (ReadDavCredentials(state, credentials) != 0 || WriteHtpasswd(credentials, out) != 0) {
        std::cerr << "box-htpasswd: cannot write " << out << " from " << state << "\n";
        return 1;
    }
    return follow ? Follow(state, out, std::move(credentials)) : 0;
}

int PrintKey(const std::string& state) {
    std::string key;
    if (ReadCredentialKeySetting(state, key) != 0) return 1;
    std::cout << key << "\n";
    return 0;
}

int PrintCipher(const std::string& state, const std::string& user) {
    std::vector<DavCredential> credentials;
    if (ReadDavCredentials(state, credentials) != 0) return 1;
    const std::string legacyUser = WideToLegacyString(user);
    for (const auto& credential : credentials) {
        if (credential.user != legacyUser) continue;
        std::cout << credential.password << "\n";
        return 0;
    }
    std::cerr << "box-htpasswd: no account " << user << "\n";
    return 1;
}

}  // namespace
}  // namespace zorvane

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--key") return zorvane::PrintKey(args[1]);
    if (args.size() == 3 && args[0] == "--cipher") return zorvane::PrintCipher(args[1], args[2]);
    if (args.size() == 2) return zorvane::Write(args[0], args[1], false);
    if (args.size() == 3 && args[2] == "--follow") return zorvane::Write(args[0], args[1], true);
    std::cerr << "usage: box-htpasswd STATE OUT [--follow]\n"
                 "       box-htpasswd --key STATE\n"
                 "       box-htpasswd --cipher STATE USER\n";
    return 2;
}
