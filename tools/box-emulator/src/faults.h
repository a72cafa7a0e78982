#pragma once

// Fault switches of the state ("faults": {"box": {...}, "cloud": {...}}), keyed by
// command ("RECOVERY/QUERYORDER", "cas.json", "media" ...) or "*" for every request of
// that side. A fault may delay the answer, answer garbage, a bare HTTP status or a
// redirect, hang, stall after the headers, drop the connection, replace the result code or
// members of the answer, or append text or a flood of filler bytes after the answer.

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zorvane::emulator {

struct Fault {
    enum class Action { Answer, Garbage, Status, Redirect, Hang, Stall, Close };
    Action action = Action::Answer;
    int delayMs = 0;
    int delayAfterMs = 0;  // box: after the command was carried out, before its answer
    int hangSeconds = 90;
    int httpStatus = 0;
    std::string redirect;               // where a 302 sends the client
    std::optional<std::string> result;  // replaces the answer's result code
    nlohmann::json members;             // box: members set in the answer of the command
    std::string trailer;                // text sent after the answer
    std::uint64_t padBytes = 0;         // filler bytes streamed after the answer and trailer
};

// The fault that applies to this request, if any. A fault with "count" is used that
// many times and then removed from the state (`changed` is then set).
std::optional<Fault> TakeFault(nlohmann::json& state, std::string_view side,
                               std::string_view command, bool& changed);

// Plays the transport part of a fault (delay, garbage, status, redirect, hang, stall,
// close). True when the request is to be answered as usual afterwards. Waits end early
// when `stopping` becomes true.
bool PlayFault(const Fault& fault, const httplib::Request& request, httplib::Response& response,
               const std::atomic<bool>& stopping);

// The answer already in `response`, followed by the fault's filler bytes: sent in chunks
// as they are made, without a length, so that neither side holds them all at once.
void PadAnswer(const Fault& fault, httplib::Response& response);
// The wait of `delayAfterMs` between a command and its answer.
void DelayAnswer(const Fault& fault, const std::atomic<bool>& stopping);

// Closes the connection of `request` so that the client receives no answer at all.
void DropConnection(const httplib::Request& request);

}  // namespace zorvane::emulator
