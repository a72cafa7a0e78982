// Login to the box and binding the box to an account. Both answer with the lowercase
// member "result".

#include "accounts.h"
#include "box_call.h"
#include "wire_text.h"

namespace zorvane::emulator {
namespace {

// Result codes of our own making where the client only shows a text (see README).
constexpr const char* kBoundElsewhere = "11002";

// Codes of SETCFG / ACCOUNT as the binding dialog reads them.
constexpr const char* kBindWrongCredentials = "1";
constexpr const char* kBindBoxTaken = "2";
constexpr const char* kBindNoSerial = "3";
constexpr const char* kBindAccountTaken = "4";

nlohmann::json Answer(std::string code) {
    return {{"result", std::move(code)}};
}

nlohmann::json Bind(BoxCall& call) {
    const auto passwd = Member(call.request, "passwd");
    const auto username = Member(call.request, "username");
    if (!passwd || !username) return Answer(kBadRequest);
    const auto* account = FindAccount(call.state, *username);
    if (!account || !CipherMatches(call.state, *account, *passwd)) {
        return Answer(kBindWrongCredentials);
    }
    if (TextAt(call.box, "serial").empty()) return Answer(kBindNoSerial);
    if (TextAt(call.box, "boundTag", kUnboundTag) != kUnboundTag) return Answer(kBindBoxTaken);
    const auto tag = TagOf(*account);
    if (BoxOfTag(call.state, tag)) return Answer(kBindAccountTaken);
    call.box["boundTag"] = tag;
    call.changed = true;
    return Answer("0");
}

}  // namespace

nlohmann::json BoxLogin(BoxCall& call) {
    const auto token = Member(call.request, "token");
    const auto passwd = Member(call.request, "passwd");
    const auto username = Member(call.request, "username");
    const auto netstatus = Member(call.request, "netstatus");
    if (!token || !passwd || !username || !netstatus) return Answer(kBadRequest);
    auto* account = FindAccount(call.state, *username);
    if (!account) return Answer(kUnknownUser);
    if (!CipherMatches(call.state, *account, *passwd)) return Answer(kWrongPassword);
    // On the LAN the token is "1"; through the cloud it is the one the cloud issued.
    const bool tokenGood = *netstatus == "0" ? *token == "1"
                                             : *netstatus == "1" && !token->empty() &&
                                                   TextAt(*account, "token") == *token;
    if (!tokenGood) return Answer(kUnauthorised);
    const auto bound = TextAt(call.box, "boundTag", kUnboundTag);
    if (bound != kUnboundTag && bound != TagOf(*account)) return Answer(kBoundElsewhere);
    return Answer("0");
}

void AddAccountCommands(CommandTable& table) {
    table["SETCFG/ACCOUNT"] = Bind;
}

}  // namespace zorvane::emulator
