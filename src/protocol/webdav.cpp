#include "protocol/webdav.h"

#include <fcntl.h>
#include <neon/ne_207.h>
#include <neon/ne_alloc.h>
#include <neon/ne_auth.h>
#include <neon/ne_basic.h>
#include <neon/ne_request.h>
#include <neon/ne_socket.h>
#include <neon/ne_string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/super_log.h"
#include "foundation/text.h"
#include "foundation/unique_fd.h"
#include "protocol/dav_large_put.h"
#include "protocol/propfind_listing.h"
#include "protocol/put_body.h"

namespace zorvane {
namespace {

static_assert(kDavAuthFailed == NE_AUTH);
static_assert(kDavRequestFailed == NE_ERROR);

// The box's error text begins with the HTTP status for HTTP failures; neon's other
// failures (lookup, authentication, connection, time-out) carry no number.
int DavResultOf(ne_session* session, int neonCode) {
    if (neonCode == NE_OK) return 0;
    if (neonCode == NE_ERROR) {
        if (const int status = std::atoi(ne_get_error(session)); status != 0) return status;
    }
    return neonCode > 0 ? neonCode : -1;
}

void LogFailure(const char* what, int neonCode, ne_session* session) {
    SuperLogWrite(1, std::string(what) + "::ErrorCode:" + std::to_string(neonCode) +
                         ", Request failed: " + ne_get_error(session));
}

// neon gives no public handle on a session's connection. Its session has begun with the
// connection's socket in every release, and the socket tells its descriptor; that is read
// on the session's own thread as neon reports the connection made, and used only when it
// is a connected socket.
int ConnectionDescriptor(ne_session* session) {
    ne_socket* socket = nullptr;
    std::memcpy(&socket, static_cast<const void*>(session), sizeof socket);
    if (socket == nullptr) return -1;
    const int fd = ne_sock_fd(socket);
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    return fd >= 0 && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 ? fd : -1;
}

// For as long as it lives, a stop request cuts the session's connection off.
class CutOnStop {
public:
    CutOnStop(BoxDavSession& session, const std::stop_token& stop)
        : rejoined_(session), cut_(stop, Cut{session}) {}

private:
    struct Rejoined {
        explicit Rejoined(BoxDavSession& session) { session.rejoin(); }
    };
    struct Cut {
        BoxDavSession& session;
        void operator()() const { session.cutOff(); }
    };
    Rejoined rejoined_;
    std::stop_callback<Cut> cut_;
};

// neon asks for the body 8 KiB at a time; the bodies it sends (below kLargeWriteBodyBytes)
// are read from the file in one go, sparing a system call per block.
constexpr std::size_t kReadAhead = kLargeWriteBodyBytes;

// Sends `request` and ends it; an answer outside 2xx is an error with its status line.
int DispatchExpecting2xx(ne_session* session, ne_request* request) {
    int code = ne_request_dispatch(request);
    const ne_status* status = ne_get_status(request);
    if (code == NE_OK && status->klass != 2) {
        code = NE_ERROR;
        ne_set_error(session, "%d %s", status->code, status->reason_phrase);
    }
    ne_request_destroy(request);
    return code;
}

struct BodySource {
    int fd;
    long long offset, length, sent = 0;
    PutObserver* observer;
    const std::stop_token* stop;
    ne_session* session;
    std::vector<char> ahead;
    std::size_t aheadStart = 0, aheadEnd = 0;
};

// Up to `size` bytes of the body from `source.sent` on; 0 at its end, -1 on a read error.
ssize_t NextBytes(BodySource& source, char* buffer, std::size_t size) {
    if (source.aheadStart == source.aheadEnd) {
        const long long left = source.length - source.sent;
        if (left <= 0) return 0;
        if (source.ahead.empty()) source.ahead.resize(std::min<long long>(left, kReadAhead));
        const auto want = static_cast<std::size_t>(std::min<long long>(left, source.ahead.size()));
        const ssize_t n =
            ReadAt(source.fd, source.ahead.data(), want, source.offset + source.sent);
        if (n <= 0) return -1;
        source.aheadStart = 0;
        source.aheadEnd = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, source.aheadEnd - source.aheadStart);
    std::memcpy(buffer, source.ahead.data() + source.aheadStart, n);
    source.aheadStart += n;
    return static_cast<ssize_t>(n);
}

ssize_t ProvideBody(void* userdata, char* buffer, std::size_t size) {
    auto& source = *static_cast<BodySource*>(userdata);
    if (size == 0) {
        source.sent = 0;
        source.aheadStart = source.aheadEnd = 0;
        if (source.observer) source.observer->restart();
        return 0;
    }
    if (const char* why = BodyHeldBack(source.observer, *source.stop)) {
        ne_set_error(source.session, "%s", why);
        return -1;
    }
    if (source.sent >= source.length) return 0;
    const ssize_t n = NextBytes(source, buffer, size);
    if (n <= 0) {
        ne_set_error(source.session, "%s", kBodyReadFailed);
        return -1;
    }
    source.sent += n;
    if (source.observer)
        source.observer->block(buffer, static_cast<std::size_t>(n), source.sent, source.length);
    return n;
}

int PutLarge(BoxDavSession& session, const std::string& remotePath, int fd, long long offset,
             long long length, PutObserver* observer, const std::stop_token& stop) {
    LargePut put{session.urlOf(remotePath), session.credentials(), fd, offset, length};
    // A kept session connects within the quick time-out, as neon's connection does.
    if (session.knownFolders()) put.connectSeconds = kDavQuickTimeoutSeconds;
    std::string failure;
    const int result = session.largeWrites().put(put, observer, stop, failure);
    if (result != 0)
        SuperLogWrite(1, "FilePut::curl_put::ErrorCode:" + std::to_string(result) +
                             ", Request failed: " + failure);
    return result;
}

int Put(BoxDavSession& session, const UploadJob& job, PutObserver* observer,
        const std::stop_token& stop) {
    UniqueFd fd(open(job.localPath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd || fstat(fd.get(), &st) != 0) {
        SuperLogWrite(1, "Error: Open failed on input file " + job.localPath);
        return -1;
    }
    const long long size = st.st_size;
    const long long offset = std::min<long long>(job.offset, size);
    const long long length = job.length < 0 ? size - offset : std::min(job.length, size - offset);

    if (length >= kLargeWriteBodyBytes)
        return PutLarge(session, job.remoteFilePath, fd.get(), offset, length, observer, stop);
    BodySource source{fd.get(), offset, length, 0, observer, &stop, session.get(), {}, 0, 0};
    session.useTimeouts(kDavTimeoutSeconds, kDavTimeoutSeconds);
    const CutOnStop cut(session, stop);
    ne_request* request = ne_request_create(session.get(), "PUT", job.remoteFilePath.c_str());
    ne_set_request_body_provider(request, length, ProvideBody, &source);
    const int code = DispatchExpecting2xx(session.get(), request);
    if (code != NE_OK) LogFailure("FilePut::ne_put", code, session.get());
    if (code != NE_OK && stop.stop_requested()) return -1;
    return DavResultOf(session.get(), code);
}

struct BodySink {
    int fd;
    std::uint64_t maxBytes;
    const std::stop_token* stop;
    ne_session* session;
    std::uint64_t received = 0;
};

int TakeBody(void* userdata, const char* block, std::size_t length) {
    auto& sink = *static_cast<BodySink*>(userdata);
    if (sink.stop->stop_requested()) {
        ne_set_error(sink.session, "transfer stopped");
        return -1;
    }
    if (length > sink.maxBytes - sink.received) {
        ne_set_error(sink.session, "answer refused: longer than %llu bytes",
                     static_cast<unsigned long long>(sink.maxBytes));
        return -1;
    }
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = write(sink.fd, block + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ne_set_error(sink.session, "write failed on output file");
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    sink.received += length;
    return 0;
}

int Get(BoxDavSession& session, const std::string& remotePath, int fd, const TransferLimits& limits,
        const std::stop_token& stop) {
    session.useTimeouts(static_cast<int>(limits.stallSeconds), kDavTimeoutSeconds);
    const CutOnStop cut(session, stop);
    BodySink sink{fd, limits.maxBytes, &stop, session.get()};
    ne_request* request = ne_request_create(session.get(), "GET", remotePath.c_str());
    ne_add_response_body_reader(request, ne_accept_2xx, TakeBody, &sink);
    const int code = DispatchExpecting2xx(session.get(), request);
    return code;
}

// The body neon's allprop PROPFIND sends; the box has always been asked in these words.
constexpr char kAllPropBody[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<propfind xmlns=\"DAV:\"><allprop/></propfind>\n";

// A depth-1 allprop PROPFIND of `path` with its answer read into `listing`.
int Propfind(ne_session* session, const std::string& path, PropfindListing& listing) {
    ne_request* request = ne_request_create(session, "PROPFIND", path.c_str());
    ne_add_depth_header(request, NE_DEPTH_ONE);
    ne_set_request_body_buffer(request, kAllPropBody, sizeof kAllPropBody - 1);
    ne_add_request_header(request, "Content-Type", NE_XML_MEDIA_TYPE);
    ne_add_response_body_reader(request, ne_accept_207, ne_xml_parse_v, listing.parser());
    int code = ne_request_dispatch(request);
    const ne_status* status = ne_get_status(request);
    if (code == NE_OK && status->klass != 2) {
        code = NE_ERROR;
        ne_set_error(session, "%d %s", status->code, status->reason_phrase);
    } else if (code == NE_OK && listing.failed()) {
        code = NE_ERROR;
        ne_set_error(session, "%s", listing.error().c_str());
    }
    ne_request_destroy(request);
    return code;
}

// MKCOL of every prefix of `folderPath`, whatever each answers, but of those the session
// knows (`again`: of none), until the box does not answer one (the next would only wait as
// long); the last one's DavResult (0 for a known one), -1 when a stop came first.
// `skipped` tells whether a known prefix went unasked.
int MakePrefixes(BoxDavSession& session, const std::string& folderPath, const std::stop_token& stop,
                 bool again, bool& skipped) {
    session.useTimeouts(kDavQuickTimeoutSeconds, kDavQuickTimeoutSeconds);
    const CutOnStop cut(session, stop);
    KnownFolders* known = session.knownFolders();
    int last = 0;
    std::string prefix = "/";
    for (std::size_t start = folderPath.empty() || folderPath[0] != '/' ? 0 : 1;;) {
        const std::size_t slash = folderPath.find('/', start);
        if (slash == std::string::npos || slash == start) break;
        if (stop.stop_requested()) return -1;
        prefix += folderPath.substr(start, slash - start + 1);
        start = slash + 1;
        if (known && !again && known->has(prefix)) {
            skipped = true;
            last = 0;
            continue;
        }
        const int code = ne_mkcol(session.get(), prefix.c_str());
        if (code != NE_OK) LogFailure("FilePut::ne_mkcol", code, session.get());
        last = DavResultOf(session.get(), code);
        if (DavBoxSilent(last)) break;
        if (known && (last == 0 || last == 405)) {
            // Made anew: whatever was known below it went with it.
            if (last == 0) known->forgetFrom(prefix);
            known->add(prefix);
        }
    }
    return last;
}

int MakeEachPrefix(BoxDavSession& session, const std::string& folderPath,
                   const std::stop_token& stop) {
    bool skipped = false;
    const int last = MakePrefixes(session, folderPath, stop, false, skipped);
    // A folder of the path that the session knew has vanished since.
    if (last == 409 && skipped) return MakePrefixes(session, folderPath, stop, true, skipped);
    return last;
}

}  // namespace

bool DavBoxSilent(int result) {
    return result == NE_LOOKUP || result == NE_CONNECT || result == NE_TIMEOUT;
}

BoxDavSession::BoxDavSession(const std::string& host, int port, DavCredentials credentials,
                             const char* scheme)
    : credentials_(std::move(credentials)),
      origin_(std::string(scheme) + "://" +
              (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
              std::to_string(port)) {
    ne_sock_init();
    session_ = ne_session_create(scheme, host.c_str(), port);
    useTimeouts(kDavTimeoutSeconds, kDavTimeoutSeconds);
    ne_set_server_auth(session_, SupplyCredentials, this);
    ne_set_notifier(session_, Notice, this);
}

std::string BoxDavSession::urlOf(const std::string& path) const { return origin_ + path; }

LargeWriter& BoxDavSession::largeWrites() {
    if (!largeWrites_) largeWrites_ = std::make_unique<LargeWriter>();
    return *largeWrites_;
}

void BoxDavSession::Notice(void* self, ne_session_status status, const ne_session_status_info*) {
    auto& session = *static_cast<BoxDavSession*>(self);
    if (status == ne_status_connected) {
        const int fd = ConnectionDescriptor(session.session_);
        std::lock_guard lock(session.connectionLock_);
        session.connection_ = fd;
        if (session.cut_ && fd >= 0) shutdown(fd, SHUT_RDWR);
    } else if (status == ne_status_disconnected) {
        std::lock_guard lock(session.connectionLock_);
        session.connection_ = -1;
    }
}

void BoxDavSession::cutOff() {
    std::lock_guard lock(connectionLock_);
    cut_ = true;
    if (connection_ >= 0) shutdown(connection_, SHUT_RDWR);
}

void BoxDavSession::rejoin() {
    {
        std::lock_guard lock(connectionLock_);
        if (!cut_) return;
        cut_ = false;
    }
    ne_close_connection(session_);
}

// A kept session keeps the time-outs it was kept with, and so its connection.
void BoxDavSession::useTimeouts(int readSeconds, int connectSeconds) {
    if (known_ || (readSeconds == readSeconds_ && connectSeconds == connectSeconds_)) return;
    ne_close_connection(session_);
    ne_set_read_timeout(session_, readSeconds);
    ne_set_connect_timeout(session_, connectSeconds);
    readSeconds_ = readSeconds;
    connectSeconds_ = connectSeconds;
}

// A box that is away still shows within the quick time-out, as it does to a MKCOL.
void BoxDavSession::keepOpen() {
    if (known_) return;
    useTimeouts(kDavTimeoutSeconds, kDavQuickTimeoutSeconds);
    known_ = std::make_unique<KnownFolders>();
    // The same bytes as neon's own Basic answer to SupplyCredentials.
    const std::string pair = credentials_.userName.substr(0, NE_ABUFSIZ - 1) + ":" +
                             credentials_.passwordCipher.substr(0, NE_ABUFSIZ - 1);
    char* encoded = ne_base64(reinterpret_cast<const unsigned char*>(pair.data()), pair.size());
    upFront_ = std::string("Authorization: Basic ") + encoded + "\r\n";
    ne_free(encoded);
    ne_hook_pre_send(session_, OfferCredentials, this);
}

// neon offers the credentials up front only below the path the box last asked them for,
// so a pass going between /webdav/ and /resume/ would be asked again and again. Once the
// box asked, a kept session offers them with every request itself.
void BoxDavSession::OfferCredentials(ne_request*, void* self, ne_buffer* header) {
    const auto& session = *static_cast<const BoxDavSession*>(self);
    if (!session.challenged_ || std::strstr(header->data, "\r\nAuthorization:")) return;
    ne_buffer_zappend(header, session.upFront_.c_str());
}

BoxDavSession::~BoxDavSession() {
    ne_session_destroy(session_);
    ne_sock_exit();
}

// Credentials for the first challenge of each protection space only: a wrong
// password fails after one retry instead of looping.
int BoxDavSession::SupplyCredentials(void* self, const char*, int attempt, char* user,
                                     char* password) {
    if (attempt > 0) return -1;
    auto& session = *static_cast<BoxDavSession*>(self);
    session.challenged_ = true;
    const auto& credentials = session.credentials_;
    std::snprintf(user, NE_ABUFSIZ, "%s", credentials.userName.c_str());
    std::snprintf(password, NE_ABUFSIZ, "%s", credentials.passwordCipher.c_str());
    return 0;
}

std::unique_ptr<BoxDavSession> OpenBoxSession(const std::string& host, int port,
                                              const DavCredentials& credentials,
                                              const char* scheme) {
    return std::make_unique<BoxDavSession>(host, port, credentials, scheme);
}

int FolderMake(BoxDavSession& session, const std::string& folderPath, std::stop_token stop) {
    const int last = MakeEachPrefix(session, folderPath, stop);
    if (stop.stop_requested()) return -1;
    // An existing folder answers 405 and a missing parent 409; only a refusal counts, and
    // a box that did not answer: a file sent after it would wait for an answer far longer.
    return last == 403 || DavBoxSilent(last) ? last : 0;
}

int FolderCreate(BoxDavSession& session, const std::string& folderPath, std::stop_token stop) {
    const int last = MakeEachPrefix(session, folderPath, stop);
    if (stop.stop_requested()) return -1;
    return last == 405 ? 0 : last;
}

int FilePut(BoxDavSession& session, const UploadJob& job, PutObserver* observer,
            std::stop_token stop) {
    if (job.remoteFolderPath.empty() ||
        (!job.folderOnly && (job.remoteFilePath.empty() || job.localPath.empty())))
        return -1;
    const int folder = FolderMake(session, job.remoteFolderPath, stop);
    if (job.folderOnly || stop.stop_requested() || DavBoxSilent(folder)) return folder;
    const int put = Put(session, job, observer, stop);
    if (put != 409 || !session.knownFolders()) return put;
    // A folder of the path vanished after the session made or found it.
    bool skipped = false;
    const int again = MakePrefixes(session, job.remoteFolderPath, stop, true, skipped);
    if (stop.stop_requested()) return -1;
    if (DavBoxSilent(again)) return again;
    return Put(session, job, observer, stop);
}

int FilePutQuiet(BoxDavSession& session, const UploadJob& job, std::stop_token stop) {
    return FilePut(session, job, nullptr, std::move(stop));
}

int FolderDel(BoxDavSession& session, const std::string& path, std::stop_token stop) {
    if (stop.stop_requested()) return -1;
    session.useTimeouts(kDavQuickTimeoutSeconds, kDavQuickTimeoutSeconds);
    const CutOnStop cut(session, stop);
    const int code = ne_delete(session.get(), path.c_str());
    if (code != NE_OK) LogFailure("FolderDel::ne_delete", code, session.get());
    if (KnownFolders* known = session.knownFolders()) known->forgetFrom(path);
    return DavResultOf(session.get(), code);
}

int FileGet(BoxDavSession& session, const std::string& remotePath, const std::string& localPath,
            const TransferLimits& limits, std::stop_token stop) {
    if (stop.stop_requested()) return -1;
    std::string temporary = localPath + ".part-XXXXXX";
    UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) {
        SuperLogWrite(2, "Open failed on input file " + localPath);
        return -1;
    }
    const int code = Get(session, remotePath, fd.get(), limits, stop);
    const bool written = code == NE_OK && fsync(fd.get()) == 0;
    fd.reset();
    if (!written || rename(temporary.c_str(), localPath.c_str()) != 0) {
        if (code != NE_OK)
            SuperLogWrite(1, std::string("Request failed: ") + ne_get_error(session.get()));
        unlink(temporary.c_str());
        return -1;
    }
    return 0;
}

int ListFolder(BoxDavSession& session, const std::string& folderPath,
               std::vector<std::string>& hrefs, std::stop_token stop) {
    hrefs.clear();
    if (stop.stop_requested()) return -1;
    session.useTimeouts(kDavQuickTimeoutSeconds, kDavQuickTimeoutSeconds);
    const CutOnStop cut(session, stop);
    // Blanks, "?", "#", controls and bytes above 0x7F can't stand in a request line as they are.
    const std::string path = EscapeNonAscii(EscapePathSpecials(folderPath));
    ne_uri base{};
    ne_fill_server_uri(session.get(), &base);
    base.path = ne_strdup(path.c_str());
    PropfindListing listing(base);
    ne_uri_free(&base);
    const int code = Propfind(session.get(), path, listing);
    if (code == NE_OK) hrefs = listing.hrefs();
    return DavResultOf(session.get(), code);
}

}  // namespace zorvane
