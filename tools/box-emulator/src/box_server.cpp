/*
 * Answers the box's HTTP requests: commands posted as form bodies with JSON inside, and media
 * items fetched by name. Each request names its box in the X-Box-Address header, is logged, and
 * may pick up a configured fault that alters, delays or replaces the answer. The state is reached
 * only inside store_.use, and faults are played between or after those calls, not within them. A
 * command therefore enters the store twice, once to take its fault and once to run, and finds its
 * box anew each time.
 */
#include "box_server.h"

#include <cstdio>
#include <optional>

#include "accounts.h"
#include "faults.h"
#include "http_util.h"
#include "media.h"
#include "wire_text.h"

namespace zorvane::emulator {
namespace {

void SendJson(httplib::Response& response, const nlohmann::json& answer,
              const std::string& trailer) {
    response.status = 200;
    response.set_content(DumpWireJson(answer) + trailer, "application/json");
}

}  // namespace

nlohmann::json* FindBox(nlohmann::json& state, std::string_view address) {
    auto boxes = state.find("boxes");
    if (boxes == state.end() || !boxes->is_array() || boxes->empty()) return nullptr;
    // A request without an address goes to the first box, so a state with a single box needs no
    // header.
    if (address.empty()) return &boxes->front();
    for (auto& box : *boxes) {
        if (TextAt(box, "address") == address) return &box;
    }
    return nullptr;
}

BoxServer::BoxServer(StateStore& store, RequestLog& log, std::string stackRoot,
                     const std::atomic<bool>& stopping)
    : store_(store), log_(log), stackRoot_(std::move(stackRoot)), stopping_(stopping) {
    AddConfigCommands(commands_);
    AddRecoveryCommands(commands_);
    AddServiceCommands(commands_);
    AddAccountCommands(commands_);
}

void BoxServer::install(httplib::Server& server) {
    // Bodies are read through a content reader so that cpp-httplib neither url-decodes
    // nor size-limits them as form data.
    server.Post("/login/", [this](const httplib::Request& request, httplib::Response& response,
                                  const httplib::ContentReader& reader) {
        answerCommand(request, response, ReadBody(reader), true);
    });
    server.Post("/message/", [this](const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& reader) {
        answerCommand(request, response, ReadBody(reader), false);
    });
    server.Get("/media/MediaItems/(.+)",
               [this](const httplib::Request& request, httplib::Response& response) {
                   answerMedia(request, response);
               });
}

void BoxServer::answerCommand(const httplib::Request& request, httplib::Response& response,
                              const std::string& body, bool login) {
    const auto address = request.get_header_value("X-Box-Address");
    FormBody form;
    nlohmann::json command;
    // The JSON is parsed only when the form could be split, and `command` is used only when both
    // steps worked.
    const bool parsed = SplitFormBody(body, !login, form) && ParseWireJson(form.parameter, command);
    const auto method = parsed ? Member(command, "METHOD") : std::nullopt;
    const auto type = parsed ? Member(command, "TYPE") : std::nullopt;
    // Stays empty unless both members are present; a readable command without them is then
    // answered as an unknown one.
    const auto name = method && type ? *method + "/" + *type : std::string();
    // Logged before the box is looked up, so requests for unknown boxes are recorded as well.
    log_.add({"box", address, request.method, request.path, "", name, body});

    // SETCFG / LOGIN and SETCFG / ACCOUNT answer in lowercase "result".
    const char* resultName = login || name == "SETCFG/ACCOUNT" ? "result" : "RESULT";
    std::optional<Fault> fault;
    bool boxKnown = false;
    store_.use([&](nlohmann::json& state, bool& changed) {
        boxKnown = FindBox(state, address) != nullptr;
        // Taken only for a known box, so a request to a wrong address takes no fault.
        if (boxKnown) fault = TakeFault(state, "box", name, changed);
    });
    std::fprintf(stderr, "box %s %s %s%s\n", address.empty() ? "-" : address.c_str(),
                 request.path.c_str(), name.empty() ? "(unreadable)" : name.c_str(),
                 fault ? " [fault]" : "");
    if (!boxKnown) {
        response.status = 404;
        return;
    }
    // When PlayFault returns false there is no answer left to build, and the command doesn't run.
    if (fault && !PlayFault(*fault, request, response, stopping_)) return;
    const auto trailer = fault ? fault->trailer : std::string();
    // A fault with a result of its own stands in for the command: the handler isn't called and the
    // command changes nothing in the state.
    if (fault && fault->result) {
        SendJson(response, {{resultName, *fault->result}}, trailer);
        PadAnswer(*fault, response);
        return;
    }
    if (!parsed) {
        SendJson(response, {{resultName, kBadRequest}}, trailer);
        if (fault) PadAnswer(*fault, response);
        return;
    }

    nlohmann::json answer;
    store_.use([&](nlohmann::json& state, bool& changed) {
        // Looked up again because the state was released after the first use and the box may have
        // moved or gone since.
        auto* box = FindBox(state, address);
        if (!box) {
            answer = {{resultName, kBadRequest}};
            return;
        }
        BoxCall call{state, *box, command, stackRoot_};
        if (login) {
            answer = name == "SETCFG/LOGIN" ? BoxLogin(call)
                                            : nlohmann::json{{resultName, kUnknownCommand}};
        } else if (!form.token || !TokenOpensBox(state, *box, *form.token)) {
            // The token is checked before the name, so an unknown command with a bad token is
            // answered as unauthorised, not as unknown.
            answer = {{resultName, kUnauthorised}};
        } else if (const auto handler = commands_.find(name); handler != commands_.end()) {
            answer = handler->second(call);
        } else {
            answer = Result(kUnknownCommand);
        }
        // Handlers report a change through the call, and it is passed on here to the store.
        changed = call.changed;
    });
    if (fault) {
        // The fault's members are laid over the finished answer, replacing those of the same name,
        // after the command has taken its full effect on the state.
        for (const auto& [member, value] : fault->members.items()) answer[member] = AsText(value);
        // Waits outside store_.use, so the delay doesn't keep the state from other requests.
        DelayAnswer(*fault, stopping_);
    }
    SendJson(response, answer, trailer);
    if (fault) PadAnswer(*fault, response);
}

void BoxServer::answerMedia(const httplib::Request& request, httplib::Response& response) {
    const auto address = request.get_header_value("X-Box-Address");
    const std::string item = request.matches[1];
    const auto mark = request.target.find('?');
    // The query is cut from the raw target for the log: "/media/MediaItems/7?x=1" gives "x=1", and
    // a target without "?" gives an empty text.
    const auto query = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
    log_.add({"box", address, request.method, request.path, query, "media", ""});
    std::fprintf(stderr, "box %s %s\n", address.empty() ? "-" : address.c_str(),
                 request.path.c_str());

    std::optional<Fault> fault;
    // A copy, because the item is served after the state has been released. It stays null when the
    // box has no such item, and ServeMediaItem is called with that null.
    nlohmann::json entry;
    bool boxKnown = false;
    store_.use([&](nlohmann::json& state, bool& changed) {
        const auto* box = FindBox(state, address);
        if (!box) return;
        // Kept apart from `entry`, so that an unknown box gets its 404 here while a missing item
        // is left to ServeMediaItem.
        boxKnown = true;
        fault = TakeFault(state, "box", "media", changed);
        const auto media = box->find("media");
        if (media == box->end() || !media->is_object()) return;
        const auto found = media->find(item);
        if (found != media->end()) entry = *found;
    });
    if (!boxKnown) {
        response.status = 404;
        return;
    }
    if (fault && !PlayFault(*fault, request, response, stopping_)) return;
    ServeMediaItem(stackRoot_, item, entry, response);
    // Padding comes last, once the response it works on has been filled in.
    if (fault) PadAnswer(*fault, response);
}

}  // namespace zorvane::emulator
