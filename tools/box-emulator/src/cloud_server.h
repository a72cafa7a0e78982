#pragma once

// The vendor's cloud: the account login that points the client to its box through the
// relay ("/zavurevira/cas.json"), the restore work order ("/zavurevira/box/addflow.json"),
// the client update descriptor ("/zavurevira/update.json") and the installer downloads
// ("/zavurevira/download/<name>", from STACK/update/).

#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>

#include "request_log.h"
#include "state_store.h"

namespace zorvane::emulator {

class CloudServer {
public:
    CloudServer(StateStore& store, RequestLog& log, std::string stackRoot,
                const std::atomic<bool>& stopping);

    void install(httplib::Server& server);

private:
    using Handler = nlohmann::json (CloudServer::*)(nlohmann::json& state, bool& changed,
                                                    const nlohmann::json& request,
                                                    const httplib::Request& http);

    // Logs the request, plays its fault and answers the JSON `handler` builds; the
    // fault's "result" replaces the answer member `resultName`.
    void answer(const char* command, const char* resultName, Handler handler,
                const httplib::Request& request, httplib::Response& response,
                const std::string& body);

    nlohmann::json login(nlohmann::json& state, bool& changed, const nlohmann::json& request,
                         const httplib::Request& http);
    nlohmann::json workOrder(nlohmann::json& state, bool& changed, const nlohmann::json& request,
                             const httplib::Request& http);
    nlohmann::json updateDescriptor(nlohmann::json& state, bool& changed,
                                    const nlohmann::json& request, const httplib::Request& http);
    void download(const httplib::Request& request, httplib::Response& response);

    StateStore& store_;
    RequestLog& log_;
    std::string stackRoot_;
    const std::atomic<bool>& stopping_;
};

}  // namespace zorvane::emulator
