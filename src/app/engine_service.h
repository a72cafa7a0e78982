#pragma once

// Hands the engine requests that the single-instance listener receives to the thread that
// owns the engine, and that thread's answers back: the engine and the application state
// are only ever changed by their owner.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "app/engine_protocol.h"
#include "foundation/unique_fd.h"

namespace zorvane {

// Implemented by the owner of the engine; called on the owner's thread.
class EngineOwner {
public:
    virtual ~EngineOwner() = default;
    virtual std::string handle(EngineRequest request, const std::string& payload) = 0;
};

class EngineService final : public EngineRequests {
public:
    EngineService();
    EngineService(const EngineService&) = delete;
    EngineService& operator=(const EngineService&) = delete;

    // Readable while a request waits for the owner (an eventfd).
    int readyFd() const { return ready_.get(); }
    // On the owner's thread, when readyFd() is readable: the waiting request is answered.
    void answerWaiting(EngineOwner& owner);

    // EngineRequests, on the listener's thread.
    std::optional<std::string> answer(std::stop_token stop, EngineRequest request,
                                      const std::string& payload) override;

private:
    struct Waiting {
        std::uint64_t ticket = 0;
        EngineRequest request = EngineRequest::Status;
        std::string payload;
        bool taken = false;
    };

    UniqueFd ready_;
    std::mutex mutex_;
    std::condition_variable_any answered_;
    std::uint64_t lastTicket_ = 0;
    std::optional<Waiting> waiting_;
    std::optional<std::string> reply_;
};

}  // namespace zorvane
