#pragma once

// One box command being answered: the parsed request, the box that was asked, the whole
// state (locked while the command runs) and the stack folder that holds the boxes'
// storage. Each command family registers its handlers in the command table.

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace zorvane::emulator {

struct BoxCall {
    nlohmann::json& state;
    nlohmann::json& box;
    const nlohmann::json& request;  // strings as the client's bytes
    const std::string& stackRoot;
    bool changed = false;
};

// Returns the answer object; its string values are sent as raw bytes.
using CommandHandler = nlohmann::json (*)(BoxCall& call);
using CommandTable = std::map<std::string, CommandHandler, std::less<>>;

// Answers of the box's own making (see README): a request without a needed member, or
// with a value the box can't use; a command the box does not know; a file the box
// could not write.
inline constexpr const char* kBadRequest = "-1";
inline constexpr const char* kUnknownCommand = "-2";
inline constexpr const char* kStorageFailure = "5";
inline constexpr const char* kUnauthorised = "10004";

inline nlohmann::json Result(std::string code) {
    return {{"RESULT", std::move(code)}};
}

// The object (array) member `name` of a state object, made empty when it is missing or
// of another kind.
inline nlohmann::json& ObjectAt(nlohmann::json& parent, const char* name) {
    auto& member = parent[name];
    if (!member.is_object()) member = nlohmann::json::object();
    return member;
}
inline nlohmann::json& ArrayAt(nlohmann::json& parent, const char* name) {
    auto& member = parent[name];
    if (!member.is_array()) member = nlohmann::json::array();
    return member;
}

void AddConfigCommands(CommandTable& table);
void AddRecoveryCommands(CommandTable& table);
void AddServiceCommands(CommandTable& table);
void AddAccountCommands(CommandTable& table);

// SETCFG / LOGIN, the one command of "/login/"; it carries its token inside the JSON.
nlohmann::json BoxLogin(BoxCall& call);

}  // namespace zorvane::emulator
