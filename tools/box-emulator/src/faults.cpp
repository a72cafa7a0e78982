#include "faults.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "box_paths.h"
#include "wire_text.h"

namespace zorvane::emulator {
namespace {

constexpr std::string_view kGarbage = "<html><body>\x01\x02 not an answer {]</body></html>";

void Wait(std::chrono::milliseconds total, const std::atomic<bool>& stopping) {
    const auto end = std::chrono::steady_clock::now() + total;
    while (!stopping && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int IntAt(const nlohmann::json& object, const char* name, int fallback) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return fallback;
    return it->get<int>();
}

bool Endpoint(const sockaddr_storage& address, std::string& host, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    } else {
        return false;
    }
    host = text;
    return true;
}

}  // namespace

std::optional<Fault> TakeFault(nlohmann::json& state, std::string_view side,
                               std::string_view command, bool& changed) {
    auto faults = state.find("faults");
    if (faults == state.end() || !faults->is_object()) return std::nullopt;
    auto sideFaults = faults->find(side);
    if (sideFaults == faults->end() || !sideFaults->is_object()) return std::nullopt;
    auto entry = sideFaults->find(command);
    if (entry == sideFaults->end()) entry = sideFaults->find("*");
    if (entry == sideFaults->end() || !entry->is_object()) return std::nullopt;

    const auto& wanted = *entry;
    Fault fault;
    fault.delayMs = IntAt(wanted, "delayMs", 0);
    fault.delayAfterMs = IntAt(wanted, "delayAfterMs", 0);
    fault.hangSeconds = IntAt(wanted, "hangSeconds", 90);
    fault.httpStatus = IntAt(wanted, "status", 0);
    if (wanted.contains("result")) fault.result = AsText(wanted["result"]);
    if (const auto members = wanted.find("answer"); members != wanted.end() && members->is_object())
        fault.members = *members;
    fault.trailer = TextAt(wanted, "trailer");
    if (FlagAt(wanted, "close", false)) {
        fault.action = Fault::Action::Close;
    } else if (FlagAt(wanted, "hang", false)) {
        fault.action = Fault::Action::Hang;
    } else if (FlagAt(wanted, "garbage", false)) {
        fault.action = Fault::Action::Garbage;
    } else if (fault.httpStatus > 0) {
        fault.action = Fault::Action::Status;
    }

    const auto count = wanted.find("count");
    if (count != wanted.end() && count->is_number_integer()) {
        const auto left = count->get<int>() - 1;
        if (left <= 0) {
            sideFaults->erase(entry);
        } else {
            (*entry)["count"] = left;
        }
        changed = true;
        if (left < 0) return std::nullopt;
    }
    return fault;
}

bool PlayFault(const Fault& fault, const httplib::Request& request, httplib::Response& response,
               const std::atomic<bool>& stopping) {
    if (fault.delayMs > 0) Wait(std::chrono::milliseconds(fault.delayMs), stopping);
    switch (fault.action) {
        case Fault::Action::Answer:
            return true;
        case Fault::Action::Garbage:
            response.status = 200;
            response.set_content(std::string(kGarbage), "text/html");
            return false;
        case Fault::Action::Status:
            response.status = fault.httpStatus;
            response.set_content("", "text/html");
            return false;
        case Fault::Action::Hang:
            Wait(std::chrono::seconds(fault.hangSeconds), stopping);
            DropConnection(request);
            return false;
        case Fault::Action::Close:
            DropConnection(request);
            return false;
    }
    return true;
}

void DelayAnswer(const Fault& fault, const std::atomic<bool>& stopping) {
    if (fault.delayAfterMs > 0) Wait(std::chrono::milliseconds(fault.delayAfterMs), stopping);
}

void DropConnection(const httplib::Request& request) {
    // cpp-httplib hands handlers no socket, so find the one whose endpoints are this
    // request's among the process's descriptors.
    Directory dir(opendir("/proc/self/fd"));
    if (!dir) return;
    while (const auto* item = readdir(dir.get())) {
        char* end = nullptr;
        const long fd = std::strtol(item->d_name, &end, 10);
        if (end == item->d_name || *end != '\0') continue;
        struct stat info {};
        if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        sockaddr_storage peer{}, local{};
        socklen_t peerSize = sizeof peer, localSize = sizeof local;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) !=
                0) {
            continue;
        }
        std::string peerHost, localHost;
        int peerPort = 0, localPort = 0;
        if (!Endpoint(peer, peerHost, peerPort) || !Endpoint(local, localHost, localPort)) continue;
        if (peerPort == request.remote_port && peerHost == request.remote_addr &&
            localPort == request.local_port) {
            shutdown(static_cast<int>(fd), SHUT_RDWR);
            return;
        }
    }
}

}  // namespace zorvane::emulator
