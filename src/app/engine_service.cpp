#include "app/engine_service.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace zorvane {

EngineService::EngineService() : ready_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

std::optional<std::string> EngineService::answer(std::stop_token stop, EngineRequest request,
                                                 const std::string& payload) {
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = ++lastTicket_;
    waiting_ = Waiting{ticket, request, payload, false};
    reply_.reset();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t signalled = write(ready_.get(), &one, sizeof one);
    answered_.wait(lock, stop, [this] { return reply_.has_value(); });
    std::optional<std::string> reply = std::move(reply_);
    reply_.reset();
    waiting_.reset();
    return reply;
}

void EngineService::answerWaiting(EngineOwner& owner) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = read(ready_.get(), &count, sizeof count);
    Waiting request;
    {
        std::lock_guard lock(mutex_);
        if (!waiting_ || waiting_->taken) return;
        waiting_->taken = true;
        request = *waiting_;
    }
    // Without the lock: a folder change waits for the workers, and the listener may give
    // up meanwhile.
    std::string reply = owner.handle(request.request, request.payload);
    std::lock_guard lock(mutex_);
    if (!waiting_ || waiting_->ticket != request.ticket) return;
    reply_ = std::move(reply);
    answered_.notify_all();
}

}  // namespace zorvane
