/*
 * Serves the cloud's routes by running a member function over the shared JSON state. The three
 * JSON routes go through answer(), which logs the request, takes a matching fault from the state,
 * plays it, parses a POST form and only then lets the handler read or change the state. Downloads
 * follow the same log and fault steps but send a file instead of JSON. The state is reached only
 * inside store_.use callbacks, and a handler that alters it must set `changed`. Login and work
 * order both find the account first and then the box bound to its tag.
 */
#include "cloud_server.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "accounts.h"
#include "box_call.h"
#include "box_paths.h"
#include "faults.h"
#include "foundation/digest.h"
#include "foundation/text.h"
#include "http_util.h"
#include "wire_text.h"

namespace zorvane::emulator {
namespace {

// Result codes of the cloud login (see README for which of them are ours).
constexpr const char* kNoBox = "10001";
constexpr const char* kBoxOffline = "10002";
constexpr const char* kBoxUnreachable = "10003";

// Shared by the route in install() and the address built in updateDescriptor(), so a generated
// download address leads back to the route that serves it.
constexpr std::string_view kDownloadPath = "/zavurevira/download/";

// The client reads the refusal text in its legacy code page.
nlohmann::json Refusal(std::string_view text) {
    // "success" is the text "false", not a JSON boolean; workOrder() answers "true" as text in the
    // same way.
    return {{"success", "false"}, {"error", WideToLegacyString(text)}};
}

}  // namespace

// Store, log and stop flag are held by reference, so they must outlive this object.
CloudServer::CloudServer(StateStore& store, RequestLog& log, std::string stackRoot,
                         const std::atomic<bool>& stopping)
    : store_(store), log_(log), stackRoot_(std::move(stackRoot)), stopping_(stopping) {}

// The route callbacks capture `this`, so the object has to stay alive and in place for as long as
// the server can dispatch requests.
void CloudServer::install(httplib::Server& server) {
    server.Post(
        "/zavurevira/cas.json", [this](const httplib::Request& request, httplib::Response& response,
                                       const httplib::ContentReader& reader) {
            answer("cas.json", "result", &CloudServer::login, request, response, ReadBody(reader));
        });
    server.Post("/zavurevira/box/addflow.json",
                [this](const httplib::Request& request, httplib::Response& response,
                       const httplib::ContentReader& reader) {
                    answer("addflow.json", "success", &CloudServer::workOrder, request, response,
                           ReadBody(reader));
                });
    server.Get("/zavurevira/update.json", [this](const httplib::Request& request,
                                                 httplib::Response& response) {
        answer("update.json", "success", &CloudServer::updateDescriptor, request, response, "");
    });
    // The pattern's group becomes request.matches[1] in download(). It also accepts names
    // containing slashes, which is why download() checks the name itself.
    server.Get(std::string(kDownloadPath) + "(.+)",
               [this](const httplib::Request& request, httplib::Response& response) {
                   download(request, response);
               });
}

void CloudServer::answer(const char* command, const char* resultName, Handler handler,
                         const httplib::Request& request, httplib::Response& response,
                         const std::string& body) {
    // The path carries no query, so the query is cut from the raw target for the log:
    // "/zavurevira/update.json?v=2" gives "v=2", and a target without '?' gives an empty text.
    const auto mark = request.target.find('?');
    const auto query = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
    log_.add({"cloud", "", request.method, request.path, query, command, body});

    // The fault is copied out of the state here and played after the callback has returned, so a
    // delay or hang does not run inside store_.use.
    std::optional<Fault> fault;
    store_.use([&](nlohmann::json& state, bool& changed) {
        fault = TakeFault(state, "cloud", command, changed);
    });
    std::fprintf(stderr, "cloud %s%s\n", request.path.c_str(), fault ? " [fault]" : "");
    // On false the fault has already settled the response or dropped the connection. The handler
    // is then skipped, so no token is issued and no work order is stored.
    if (fault && !PlayFault(*fault, request, response, stopping_)) return;

    nlohmann::json parsed = nlohmann::json::object();
    // A GET keeps the empty object and reaches its handler. A POST whose form or JSON cannot be
    // read, or whose JSON is not an object, becomes null, which is answered below with kBadRequest
    // and no handler call.
    if (request.method == "POST") {
        FormBody form;
        if (!SplitFormBody(body, false, form) || !ParseWireJson(form.parameter, parsed) ||
            !parsed.is_object()) {
            parsed = nullptr;
        }
    }
    nlohmann::json reply;
    store_.use([&](nlohmann::json& state, bool& changed) {
        reply = parsed.is_null() ? nlohmann::json{{resultName, kBadRequest}}
                                 : (this->*handler)(state, changed, parsed, request);
    });
    // The replacement comes after the handler ran, so its state changes stay even when the client
    // is told of a failure. A descriptor sent as text is not an object and keeps its content.
    if (fault && fault->result && reply.is_object()) reply[resultName] = *fault->result;
    // A descriptor given as text in the state is sent exactly as it stands.
    const auto text = reply.is_string() ? reply.get<std::string>() : DumpWireJson(reply);
    response.status = 200;
    response.set_content(text + (fault ? fault->trailer : std::string()), "application/json");
    // This has to follow set_content, because PadAnswer takes the finished body, trailer included,
    // and sends it in chunks.
    if (fault) PadAnswer(*fault, response);
}

// The checks run from request shape to account, password and box, and the first failure decides
// the code. "ip" must be present, but its value is not used.
nlohmann::json CloudServer::login(nlohmann::json& state, bool& changed,
                                  const nlohmann::json& request, const httplib::Request&) {
    const auto username = Member(request, "username");
    const auto passwd = Member(request, "passwd");
    if (!username || !passwd || !Member(request, "ip")) return {{"result", kBadRequest}};
    auto* account = FindAccount(state, *username);
    if (!account) return {{"result", kUnknownUser}};
    if (!DigestMatches(*account, *passwd)) return {{"result", kWrongPassword}};

    // The binding that follows a "no box" answer reuses this token.
    const auto token = IssueToken(*account);
    // Set before the box checks because the token is issued whatever they find; BoxLogin later
    // compares the client's token with the account's "token".
    changed = true;
    const auto* box = BoxOfTag(state, TagOf(*account));
    if (!box) return {{"result", kNoBox}, {"url", ""}, {"token", token}};
    if (!FlagAt(*box, "online", true)) return {{"result", kBoxOffline}};
    if (!FlagAt(*box, "relayReachable", true)) return {{"result", kBoxUnreachable}};

    const auto& cloud = SectionAt(state, "cloud");
    auto url = "http://" + TextAt(*box, "address");
    if (FlagAt(cloud, "relayWithPort", true)) url += ":" + TextAt(cloud, "relayPort", "9100");
    if (cloud.contains("relayUrl")) url = TextAt(cloud, "relayUrl");
    return {{"result", "0"}, {"url", url}, {"token", token}};
}

// Takes the password from "password", where login() reads "passwd". Nothing is written until the
// account, its password and its bound box have all been found.
nlohmann::json CloudServer::workOrder(nlohmann::json& state, bool& changed,
                                      const nlohmann::json& request, const httplib::Request&) {
    const auto username = Member(request, "username");
    const auto password = Member(request, "password");
    const auto message = Member(request, "message");
    if (!username || !password || !message) return Refusal("工单信息不完整");
    auto* account = FindAccount(state, *username);
    if (!account) return Refusal("用户不存在");
    if (!DigestMatches(*account, *password)) return Refusal("密码错误");
    auto* box = BoxOfTag(state, TagOf(*account));
    if (!box) return Refusal("该账号没有绑定泽瓦vu");

    const auto now = std::chrono::system_clock::now().time_since_epoch();
    ArrayAt(ObjectAt(state, "cloud"), "workOrders")
        .push_back({{"user", TextAt(*account, "user")},
                    {"serial", TextAt(*box, "serial")},
                    {"message", StateText(*message)},
                    {"time", std::chrono::duration_cast<std::chrono::seconds>(now).count()}});
    // The box's restore order follows the statuses the test gave for an ordered restore.
    auto& restore = ObjectAt(*box, "restore");
    const auto ordered = restore.find("orderStatuses");
    // With "orderStatuses" ["1","3"], the box's QueryOrder then answers "1", "3" and "3" from
    // there on. Without a filled list the earlier statuses and position stay. Adding "statuses"
    // keeps the iterator valid, since nlohmann::json stores objects in a std::map by default.
    if (ordered != restore.end() && ordered->is_array() && !ordered->empty()) {
        restore["statuses"] = *ordered;
        restore["position"] = 0;
    }
    changed = true;
    return {{"success", "true"}};
}

// A descriptor given as text is sent as it stands; an object gets the installer's MD5 and
// download address filled in when it leaves them out.
nlohmann::json CloudServer::updateDescriptor(nlohmann::json& state, bool&, const nlohmann::json&,
                                             const httplib::Request& http) {
    const auto& update = SectionAt(SectionAt(state, "cloud"), "update");
    const auto descriptor = update.find("descriptor");
    if (descriptor == update.end() || !(descriptor->is_string() || descriptor->is_object())) {
        return {{"success", "false"}};
    }
    if (descriptor->is_string()) return *descriptor;
    // Works on a copy, so the filled-in members go to the client and the descriptor in the state
    // stays as the test wrote it.
    auto answer = *descriptor;
    const auto installer = TextAt(update, "installer");
    // The installer name becomes part of a file path and of an address, so neither member is added
    // unless the name is plain. If the file's MD5 cannot be computed, only "md5" is left out.
    if (IsPlainName(installer)) {
        std::string md5;
        if (!answer.contains("md5") && FileMd5(stackRoot_ + "/update/" + installer, md5) == 0) {
            answer["md5"] = md5;
        }
        if (!answer.contains("filename")) {
            // The client's own Host header is reused, so the download goes to the host name it
            // already reached. For installer "setup.exe" the path is
            // "/zavurevira/download/setup.exe".
            answer["filename"] =
                "http://" + http.get_header_value("Host") + std::string(kDownloadPath) + installer;
        }
    }
    return answer;
}

// Has its own log and fault steps because it answers with a file. A fault's "result" and "trailer"
// play no part here, while its action, delay and padding do.
void CloudServer::download(const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1];
    log_.add({"cloud", "", request.method, request.path, "", "download", ""});
    std::optional<Fault> fault;
    store_.use([&](nlohmann::json& state, bool& changed) {
        fault = TakeFault(state, "cloud", "download", changed);
    });
    std::fprintf(stderr, "cloud %s%s\n", request.path.c_str(), fault ? " [fault]" : "");
    if (fault && !PlayFault(*fault, request, response, stopping_)) return;
    // A name that is not plain is replaced by an empty path, so the requested text is not joined
    // to the folder.
    SendFile(response, IsPlainName(name) ? stackRoot_ + "/update/" + name : "",
             "application/octet-stream");
    if (fault) PadAnswer(*fault, response);
}

}  // namespace zorvane::emulator
