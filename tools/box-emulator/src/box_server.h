#pragma once

// The box's HTTP side behind Apache: "/login/", "/message/" and "/media/". Apache names
// the box that was asked in the header "X-Box-Address"; without it the first box answers.

#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>

#include "box_call.h"
#include "request_log.h"
#include "state_store.h"

namespace zorvane::emulator {

// The box at `address`, or the first box when `address` is empty; nullptr when none.
nlohmann::json* FindBox(nlohmann::json& state, std::string_view address);

class BoxServer {
public:
    BoxServer(StateStore& store, RequestLog& log, std::string stackRoot,
              const std::atomic<bool>& stopping);

    void install(httplib::Server& server);

private:
    void answerCommand(const httplib::Request& request, httplib::Response& response,
                       const std::string& body, bool login);
    void answerMedia(const httplib::Request& request, httplib::Response& response);

    StateStore& store_;
    RequestLog& log_;
    std::string stackRoot_;
    const std::atomic<bool>& stopping_;
    CommandTable commands_;
};

}  // namespace zorvane::emulator
