#include "app/engine_protocol.h"

#include <charconv>
#include <vector>

#include "app/instance_socket.h"

namespace zorvane {
namespace {

// Fields apart: no file name or text of the page holds a zero byte.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t end = text.find('\0');
        fields.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return fields;
        text.remove_prefix(end + 1);
    }
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool IsEngineRequest(char kind) {
    switch (static_cast<EngineRequest>(kind)) {
        case EngineRequest::Status:
        case EngineRequest::Pause:
        case EngineRequest::Continue:
        case EngineRequest::AddFolder:
        case EngineRequest::RemoveFolder:
            return true;
    }
    return false;
}

std::string EncodeStatus(const EngineStatus& status) {
    std::string text = status.paused ? "1" : "0";
    text += '\0' + std::to_string(status.remaining);
    text += '\0' + std::to_string(status.percent);
    text += '\0' + status.task;
    return text;
}

bool DecodeStatus(std::string_view text, EngineStatus& status) {
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.size() != 4 || (fields[0] != "0" && fields[0] != "1")) return false;
    status.paused = fields[0] == "1";
    status.task = fields[3];
    return ParseNumber(fields[1], status.remaining) && ParseNumber(fields[2], status.percent);
}

std::string EncodeFolder(std::string_view user, std::string_view folder) {
    std::string text(user);
    text += '\0';
    text += folder;
    return text;
}

bool DecodeFolder(std::string_view text, std::string& user, std::string& folder) {
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.size() != 2 || fields[0].empty() || fields[1].empty()) return false;
    user = fields[0];
    folder = fields[1];
    return true;
}

std::string EncodeFolderAnswer(FolderAnswer answer, std::string_view entry) {
    std::string text(1, static_cast<char>('0' + static_cast<int>(answer)));
    text += entry;
    return text;
}

bool DecodeFolderAnswer(std::string_view text, FolderAnswer& answer, std::string& entry) {
    if (text.empty() || text[0] < '0' || text[0] > '0' + static_cast<int>(FolderAnswer::Failed))
        return false;
    answer = static_cast<FolderAnswer>(text[0] - '0');
    entry = text.substr(1);
    return true;
}

EngineContact AskEngine(const std::string& folder, EngineRequest request, std::string_view payload,
                        std::string& answer, pid_t& pid) {
    UniqueFd socket = ConnectInstance(folder, kEngineAnswerTimeout, pid);
    if (!socket) return EngineContact::NotRunning;
    const char kind = static_cast<char>(request);
    const auto size = static_cast<std::uint32_t>(payload.size());
    if (payload.size() > kMaxEngineMessage || !WriteAll(socket.get(), &kind, 1) ||
        !WriteAll(socket.get(), &size, sizeof size) ||
        !WriteAll(socket.get(), payload.data(), payload.size()))
        return EngineContact::Failed;

    char code = 0;
    std::uint32_t answerSize = 0;
    if (!ReadAll(socket.get(), &code, 1)) return EngineContact::Failed;
    if (code == static_cast<char>(EngineAnswer::NoEngine)) return EngineContact::NotRunning;
    if (code != static_cast<char>(EngineAnswer::Done) ||
        !ReadAll(socket.get(), &answerSize, sizeof answerSize) || answerSize > kMaxEngineMessage)
        return EngineContact::Failed;
    answer.assign(answerSize, '\0');
    return ReadAll(socket.get(), answer.data(), answerSize) ? EngineContact::Answered
                                                            : EngineContact::Failed;
}

}  // namespace zorvane
