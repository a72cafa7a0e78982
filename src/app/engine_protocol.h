#pragma once

// Requests to the backup engine of the program that holds this user's single-instance
// socket (`zorvane-cli backup`, the desktop program), so that other programs of the user
// change what runs instead of working beside it. A request is one byte of kind, a 32-bit
// size and that many bytes; the answer one byte, a 32-bit size and that many bytes. Both
// sides give up on a message larger than kMaxEngineMessage.
//
//   kind              payload                    answer payload
//   Status   'S'      -                          EncodeStatus
//   Pause    'P'      -                          -
//   Continue 'C'      -                          -
//   AddFolder 'F'     user, 0, absolute folder   FolderAnswer digit, list entry
//   RemoveFolder 'R'  user, 0, absolute folder   FolderAnswer digit, list entry

#include <sys/types.h>

#include "app/backup_folders.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace zorvane {

inline constexpr std::uint32_t kMaxEngineMessage = 64 * 1024;
// A folder change waits for the workers to stop at a safe point.
inline constexpr std::chrono::seconds kEngineAnswerTimeout{60};

enum class EngineRequest : char {
    Status = 'S',
    Pause = 'P',
    Continue = 'C',
    AddFolder = 'F',
    RemoveFolder = 'R',
};

// How a folder change went.
// What a change of the folder list came to.
using FolderAnswer = FolderEdit;

enum class EngineAnswer : char {
    Done = 'D',
    NoEngine = 'N',  // the program runs no engine (or not for that request)
};

bool IsEngineRequest(char kind);

// The engine as its page shows it.
struct EngineStatus {
    bool paused = false;
    long long remaining = 0;
    int percent = 0;
    std::string task;  // the task line
};

std::string EncodeStatus(const EngineStatus& status);
bool DecodeStatus(std::string_view text, EngineStatus& status);

// The account and the folder of AddFolder and RemoveFolder.
std::string EncodeFolder(std::string_view user, std::string_view folder);
bool DecodeFolder(std::string_view text, std::string& user, std::string& folder);
// How the change went and the list entry it was about.
std::string EncodeFolderAnswer(FolderAnswer answer, std::string_view entry);
bool DecodeFolderAnswer(std::string_view text, FolderAnswer& answer, std::string& entry);

// What the program that runs the engine answers; called on the listener's thread.
class EngineRequests {
public:
    virtual ~EngineRequests() = default;
    // The answer's payload; nullopt when `stop` came first.
    virtual std::optional<std::string> answer(std::stop_token stop, EngineRequest request,
                                              const std::string& payload) = 0;
};

enum class EngineContact {
    NotRunning,  // no program of this user listens, or it runs no engine
    Answered,
    Failed,  // a program listens but gave no answer in time
};

// Sends `request` to the program listening in `folder` (see InstanceFolder); `pid` is
// that program's process when one listens.
EngineContact AskEngine(const std::string& folder, EngineRequest request, std::string_view payload,
                        std::string& answer, pid_t& pid);

}  // namespace zorvane
