#pragma once

// Files to and from the box over WebDAV (neon). Every operation answers with one
// convention, the DavResult: 0 success; an HTTP status the box answered with; 1 to 9
// neon's own failure (2 lookup, 3 authentication, 5 connection, 6 time-out ...);
// -1 a local failure (the file could not be opened, an argument is missing) or a stop
// request that ended the operation. Remote paths are absolute and already escaped by the
// caller.
//
// A stop request ends an operation at once wherever it stands: between requests, while a
// body moves, and while neon waits for the box's answer (the connection is shut down
// under it).

#include <neon/ne_request.h>
#include <neon/ne_session.h>

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "protocol/known_folders.h"
#include "protocol/transfer_limits.h"

namespace zorvane {

// What the box's Basic authentication is answered with: the account name in the
// legacy code page and the credential cipher's text form of the password.
struct DavCredentials {
    std::string userName;
    std::string passwordCipher;
};

// Connecting and waiting for the box while a file goes up: the box may take long to store
// a large piece before it answers.
inline constexpr int kDavTimeoutSeconds = 1800;
// Connecting and waiting for the box's answer to a request without a file.
inline constexpr int kDavQuickTimeoutSeconds = 5;

// neon's code for credentials the box refused after they were offered.
inline constexpr int kDavAuthFailed = 3;
// neon's code for a request that ended without an answer to tell by: the connection lost
// in the middle, an answer that was no HTTP.
inline constexpr int kDavRequestFailed = 1;

// Whether a DavResult says the box was not there to answer: its name unknown, the
// connection refused or never answered in time.
bool DavBoxSilent(int result);

class LargeWriter;

// One neon session for one task, or for a whole pass once kept open, on the thread that
// opened it.
class BoxDavSession {
public:
    BoxDavSession(const std::string& host, int port, DavCredentials credentials,
                  const char* scheme = "http");
    ~BoxDavSession();
    BoxDavSession(const BoxDavSession&) = delete;
    BoxDavSession& operator=(const BoxDavSession&) = delete;

    ne_session* get() const { return session_; }
    // The address of `path` (escaped) on the box, and what the box's Basic authentication
    // is answered with.
    std::string urlOf(const std::string& path) const;
    const DavCredentials& credentials() const { return credentials_; }
    // What sends the session's large bodies, on a connection of its own that lives as
    // long as the session.
    LargeWriter& largeWrites();

    // The time-outs of the next requests. neon gives a connection its time-outs as it
    // opens it, so a connection opened under others is closed first.
    void useTimeouts(int readSeconds, int connectSeconds);

    // The session serves many requests from now on: its connection stays open between
    // them (so every request waits as long as a PUT may), the credentials go up front
    // once the box asked for them, and the folders made or found are remembered.
    void keepOpen();
    // What a kept session made or found; null for a session of one task.
    KnownFolders* knownFolders() { return known_.get(); }
    // From any thread: shuts the open connection down, and each one opened after it until
    // rejoin(), so that whatever neon waits on in it ends now.
    void cutOff();
    // On the session's thread, before a new operation: connections stay open again; one
    // that was cut is let go.
    void rejoin();

private:
    static int SupplyCredentials(void* self, const char* realm, int attempt, char* user,
                                 char* password);
    static void OfferCredentials(ne_request* request, void* self, ne_buffer* header);
    static void Notice(void* self, ne_session_status status, const ne_session_status_info*);

    DavCredentials credentials_;
    std::string origin_;  // scheme://host:port
    std::mutex connectionLock_;
    int connection_ = -1;  // the descriptor of neon's open connection
    bool cut_ = false;
    ne_session* session_ = nullptr;
    int readSeconds_ = 0;
    int connectSeconds_ = 0;
    std::unique_ptr<KnownFolders> known_;
    bool challenged_ = false;  // the box asked for the credentials once
    std::string upFront_;      // a kept session's credentials as a header line
    std::unique_ptr<LargeWriter> largeWrites_;
};

std::unique_ptr<BoxDavSession> OpenBoxSession(const std::string& host, int port,
                                              const DavCredentials& credentials,
                                              const char* scheme = "http");

struct UploadJob {
    std::string remoteFilePath;
    std::string localPath;
    std::string remoteFolderPath;  // "/" ... "/": every prefix is created first
    bool folderOnly = false;       // the local item is a folder: nothing to PUT
    // The part of the local file to send; a length of -1 sends to the end. Large
    // files go up in pieces straight from the source file this way.
    long long offset = 0;
    long long length = -1;
};

// Sees the body of a PUT as it is read from the file.
class PutObserver {
public:
    virtual ~PutObserver() = default;
    // The body starts (again, after an authentication retry): forget what was seen.
    virtual void restart() {}
    // The next block, and the bytes sent so far of `total`.
    virtual void block(const char* data, std::size_t size, long long sent, long long total) = 0;
    // Called before each block; false abandons the transfer (the result is then -1).
    virtual bool proceed() { return true; }
};

// Each operation ends early with -1 once `stop` is requested.

// A kept session asks only for the prefixes it has not made or found yet; a folder it
// knew that has vanished since (its child answers 409) is made again with its path.

// MKCOL of every prefix of `folderPath`, up to one the box did not answer. 403 when the
// last MKCOL answered 403, the DavResult of one not answered (DavBoxSilent), else 0.
int FolderMake(BoxDavSession& session, const std::string& folderPath, std::stop_token stop = {});
// The same MKCOLs, told as the box answered the last: 0 when the folder was made or was
// there already (405), else its DavResult (507 for a full box, 403 for a refusal, 404
// below a file ...).
int FolderCreate(BoxDavSession& session, const std::string& folderPath, std::stop_token stop = {});

// The folder path, then the file; no file after folders the box did not answer. For a
// folder-only job: the result of FolderMake. Through a kept session a PUT answered 409 (a
// folder of the path vanished) goes once more after the path is made again.
int FilePut(BoxDavSession& session, const UploadJob& job, PutObserver* observer,
            std::stop_token stop = {});
int FilePutQuiet(BoxDavSession& session, const UploadJob& job, std::stop_token stop = {});

int FolderDel(BoxDavSession& session, const std::string& path, std::stop_token stop = {});

// Downloads into `localPath` through a temporary file beside it, renamed into place
// only when the whole body arrived. 0 or -1: also for a body past the limits' bytes. The
// read time-out is the limits' stall limit.
int FileGet(BoxDavSession& session, const std::string& remotePath, const std::string& localPath,
            const TransferLimits& limits = {}, std::stop_token stop = {});

// PROPFIND of depth 1 on a UTF-8 folder path: the href of the folder and of each
// member, escaped as the box sent them. 0 or a DavResult.
int ListFolder(BoxDavSession& session, const std::string& folderPath,
               std::vector<std::string>& hrefs, std::stop_token stop = {});

}  // namespace zorvane
