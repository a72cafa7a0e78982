#include "shell/drive_names.h"

#include <algorithm>
#include <cctype>

namespace zorvane {
namespace {

constexpr int kLanLoginPort = 9100;
constexpr int kRelayPort = 80;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// One path segment of a URI: every byte but the unreserved ones as %XX.
std::string EscapeSegment(std::string_view segment) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char c : segment) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xF];
        }
    }
    return escaped;
}

std::string_view Field(std::string_view text, std::size_t index) {
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t dot = text.find('.');
        if (dot == std::string_view::npos) return {};
        text.remove_prefix(dot + 1);
    }
    return text.substr(0, text.find('.'));
}

std::string LocalShareUri(const std::string& host) {
    return "smb://" + host + "/" + EscapeSegment(kShareName) + "/";
}

}  // namespace

std::string BoxShareHost(std::string_view boxSerial) {
    const std::size_t keep = std::min<std::size_t>(4, boxSerial.size());
    return "vuvarodi-" + std::string(boxSerial.substr(boxSerial.size() - keep));
}

bool IsPrivateAddress(std::string_view address) {
    const std::string_view first = Field(address, 0);
    const std::string_view second = Field(address, 1);
    if (first == "10") return true;
    if (first == "192") return second == "168";
    if (first != "172" || second.size() != 2 ||
        !std::isdigit(static_cast<unsigned char>(second[0])) ||
        !std::isdigit(static_cast<unsigned char>(second[1])))
        return false;
    return second >= "16" && second <= "31";
}

std::vector<DriveTarget> DriveAttempts(const Session& session) {
    if (!session.boxHost.empty() && session.boxHost.front() == '1' &&
        IsPrivateAddress(session.boxHost)) {
        return {
            {ShareKind::LocalByName, LocalShareUri(BoxShareHost(session.boxSerial)),
             session.userName, session.password},
            {ShareKind::LocalByAddress, LocalShareUri(session.boxHost), session.userName,
             session.password},
        };
    }
    const std::string authority = session.boxPort == kRelayPort
                                      ? session.boxHost
                                      : session.boxHost + ":" + std::to_string(session.boxPort);
    return {{ShareKind::WebDav, "dav://" + authority + "/webdav/", session.userName,
             session.passwordCipher}};
}

std::string DriveMatchName(const Session& session) {
    if (session.boxPort == kLanLoginPort) return BoxShareHost(session.boxSerial);
    if (session.boxPort == kRelayPort) return session.boxSerial;
    return session.boxHost;
}

MountVerdict JudgeMount(std::string_view rootUri, std::string_view name, std::string_view address) {
    const std::string uri = Lower(rootUri);
    const auto holds = [&uri](std::string_view part) {
        return !part.empty() && uri.find(Lower(part)) != std::string::npos;
    };
    if (holds(name) || holds(address)) return MountVerdict::Reuse;
    if (holds("zorva")) return MountVerdict::Remove;
    return MountVerdict::Keep;
}

std::string DriveFolderUri(std::string_view mapping, DriveFolder folder,
                           std::string_view machineId) {
    if (mapping.empty()) return {};
    std::string uri(mapping);
    if (uri.back() != '/') uri += '/';
    switch (folder) {
        case DriveFolder::Root:
            return uri;
        case DriveFolder::PermanentStorage:
            return uri + EscapeSegment("永久存储") + "/";
        case DriveFolder::RecycleBin:
            return uri + EscapeSegment("回收站") + "/";
        case DriveFolder::ThisPcsBackup:
            return uri + EscapeSegment("vu备份") + "/" + EscapeSegment(machineId) + "/";
    }
    return uri;
}

}  // namespace zorvane
