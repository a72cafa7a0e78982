// The requests the upload pass sends for TREE, from a bare loop over neon: every folder
// and file below TREE in path order, each in a new session with the same Basic
// authentication, MKCOL of every prefix of its box folder, and a PUT for a file. No
// database, no digest, no bookkeeping.
//   neon_loop HOST PORT MACHINE_ID TREE
// with the box account in $ZV_USER and $ZV_PASSWORD_CIPHER. Prints the seconds and the
// requests that failed.

#include <dirent.h>
#include <fcntl.h>
#include <neon/ne_auth.h>
#include <neon/ne_basic.h>
#include <neon/ne_request.h>
#include <neon/ne_session.h>
#include <neon/ne_socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

struct Account {
    std::string user, password;
};

struct SessionCloser {
    void operator()(ne_session* session) const {
        ne_session_destroy(session);
        ne_sock_exit();
    }
};
using Session = std::unique_ptr<ne_session, SessionCloser>;

struct File {
    explicit File(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd >= 0) close(fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    const int fd;
};

// First challenge only, as the engine answers it.
int SupplyCredentials(void* userdata, const char*, int attempt, char* user, char* password) {
    if (attempt > 0) return -1;
    const auto& account = *static_cast<const Account*>(userdata);
    std::snprintf(user, NE_ABUFSIZ, "%s", account.user.c_str());
    std::snprintf(password, NE_ABUFSIZ, "%s", account.password.c_str());
    return 0;
}

Session Open(const std::string& host, int port, const Account& account) {
    ne_sock_init();
    Session session(ne_session_create("http", host.c_str(), port));
    ne_set_read_timeout(session.get(), 1800);
    ne_set_connect_timeout(session.get(), 1800);
    ne_set_server_auth(session.get(), SupplyCredentials, const_cast<Account*>(&account));
    return session;
}

// The box's path escape: "%", " ", "#" and bytes above 0x7F as lower-case %xx.
std::string Escaped(const std::string& path) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || c == '%' || c == ' ' || c == '#') {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// Every entry below `folder`, true for folders.
void Walk(const std::string& folder, std::map<std::string, bool>& entries) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            entries[path] = true;
            Walk(path, entries);
        } else if (S_ISREG(st.st_mode)) {
            entries[path] = false;
        }
    }
}

// Failed requests; a MKCOL of an existing folder (405) or below a missing one (409) is fine.
int MakeFolders(ne_session* session, const std::string& folder) {
    int failed = 0;
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        if (ne_mkcol(session, folder.substr(0, slash + 1).c_str()) != NE_OK) {
            const int status = std::atoi(ne_get_error(session));
            if (status != 405 && status != 409) ++failed;
        }
    }
    return failed;
}

int Put(ne_session* session, const std::string& remote, const std::string& local) {
    const File file(local);
    struct stat st {};
    if (file.fd < 0 || fstat(file.fd, &st) != 0) return 1;
    const std::unique_ptr<ne_request, void (*)(ne_request*)> request(
        ne_request_create(session, "PUT", remote.c_str()), ne_request_destroy);
    ne_set_request_body_fd(request.get(), file.fd, 0, st.st_size);
    const int code = ne_request_dispatch(request.get());
    return code == NE_OK && ne_get_status(request.get())->klass == 2 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* user = std::getenv("ZV_USER");
    const char* cipher = std::getenv("ZV_PASSWORD_CIPHER");
    if (argc != 5 || !user || !cipher) {
        std::fprintf(
            stderr,
            "usage: ZV_USER=.. ZV_PASSWORD_CIPHER=.. neon_loop HOST PORT MACHINE_ID TREE\n");
        return 2;
    }
    const std::string host = argv[1];
    const int port = std::atoi(argv[2]);
    const std::string base = "/webdav/vu备份/" + std::string(argv[3]);
    const Account account{user, cipher};
    std::map<std::string, bool> entries;
    Walk(argv[4], entries);

    const auto start = std::chrono::steady_clock::now();
    int failed = 0;
    for (const auto& [path, isFolder] : entries) {
        const std::string local = isFolder ? path + "/" : path;
        const std::string folder = Escaped(base + local.substr(0, local.rfind('/') + 1));
        const Session session = Open(host, port, account);
        failed += MakeFolders(session.get(), folder);
        if (!isFolder)
            failed += Put(session.get(), folder + Escaped(path.substr(path.rfind('/') + 1)), path);
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %d\n", seconds.count(), failed);
    return 0;
}
