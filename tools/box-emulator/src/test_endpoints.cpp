/*
 * Registers the HTTP handlers through which a test reads or replaces the emulator's state and
 * inspects the requests it recorded. The handlers capture the store or the log by reference, so
 * both must outlive the server. JSON answers share one dump helper, while a recorded body is sent
 * as the log returns it.
 */
#include "test_endpoints.h"

#include <string>

#include "wire_text.h"

namespace zorvane::emulator {
namespace {

std::string Dump(const nlohmann::json& value) {
    // The replace handler turns invalid UTF-8 into U+FFFD; the default one would throw inside the
    // request handler.
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

void InstallTestEndpoints(httplib::Server& server, StateStore& store, RequestLog& log) {
    server.Get("/emulator/state", [&store](const httplib::Request&, httplib::Response& response) {
        response.set_content(Dump(store.snapshot()), "application/json");
    });
    server.Put("/emulator/state",
               [&store](const httplib::Request& request, httplib::Response& response) {
                   auto state = nlohmann::json::parse(request.body, nullptr, false);
                   // Valid JSON that is not an object, such as [], is refused too, so only an
                   // object reaches replace().
                   if (state.is_discarded() || !state.is_object()) {
                       response.status = 400;
                       response.set_content("state must be a JSON object\n", "text/plain");
                       return;
                   }
                   response.status = store.replace(std::move(state)) == 0 ? 204 : 500;
               });
    server.Get("/emulator/log", [&log](const httplib::Request&, httplib::Response& response) {
        response.set_content(Dump(log.toJson()), "application/json");
    });
    server.Get(R"(/emulator/log/(\d+))",
               [&log](const httplib::Request& request, httplib::Response& response) {
                   long long index = 0;
                   // The route admits digits only, so the index is not negative when cast, but a
                   // number too large for long long fails here and ends as 404.
                   const auto body = ParseDecimal(request.matches[1].str(), index)
                                         ? log.body(static_cast<std::size_t>(index))
                                         : std::nullopt;
                   if (!body) {
                       response.status = 404;
                       return;
                   }
                   response.set_content(*body, "application/octet-stream");
               });
    server.Post("/emulator/reset-log",
                [&log](const httplib::Request&, httplib::Response& response) {
                    log.reset();
                    response.status = 204;
                });
}

}  // namespace zorvane::emulator
