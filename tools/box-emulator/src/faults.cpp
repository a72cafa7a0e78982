/*
 * Turns fault entries in the JSON state into misbehaviour on the wire. TakeFault picks the entry
 * for a side and command, copies it into a Fault and counts it down; PlayFault then carries it out
 * and tells the caller whether a normal answer should still follow. PadAnswer works on a finished
 * answer and so comes after the body is set, and DelayAnswer is a separate wait for the caller to
 * place. Dropping or watching a connection needs its socket, which is looked up by the request's
 * endpoints. The waits poll the stop flag, so a shutdown need not sit out a long hang.
 */
#include "faults.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "box_paths.h"
#include "wire_text.h"

namespace zorvane::emulator {
namespace {

constexpr std::string_view kGarbage = "<html><body>\x01\x02 not an answer {]</body></html>";
// A stalled answer announces this much and sends only the first bytes of it.
constexpr std::size_t kStallAnnounced = 1 << 20;
constexpr std::size_t kStallSent = 1024;
constexpr std::size_t kFillerChunk = 1 << 16;

// The stall callback holds these by value, because it runs after PlayFault has returned.
struct Endpoints {
    std::string remoteAddress;
    int remotePort = 0;
    int localPort = 0;
};

Endpoints EndpointsOf(const httplib::Request& request) {
    return {request.remote_addr, request.remote_port, request.local_port};
}

// Sleeps in slices of 50 ms so that a stop is noticed within about one slice. The wait can overrun
// by as much: 120 ms takes three slices, about 150 ms. The steady clock keeps it independent of
// changes to the system time.
void Wait(std::chrono::milliseconds total, const std::atomic<bool>& stopping) {
    const auto end = std::chrono::steady_clock::now() + total;
    while (!stopping && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Only JSON integers count; a number written as text, such as "5", or as 2.0 gives the fallback.
int IntAt(const nlohmann::json& object, const char* name, int fallback) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return fallback;
    return it->get<int>();
}

// Gives the address as numeric text and the port in host byte order, the form in which SocketOf
// compares them with the request's. Other families, such as Unix sockets, return false and are
// skipped.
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

// cpp-httplib hands handlers no socket, so find the one whose endpoints are the
// request's among the process's descriptors; -1 when there is none.
int SocketOf(const Endpoints& wanted) {
    Directory dir(opendir("/proc/self/fd"));
    if (!dir) return -1;
    while (const auto* item = readdir(dir.get())) {
        char* end = nullptr;
        const long fd = std::strtol(item->d_name, &end, 10);
        // Drops "." and ".." and any other name that is not wholly a number.
        if (end == item->d_name || *end != '\0') continue;
        struct stat info {};
        if (fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        sockaddr_storage peer{}, local{};
        socklen_t peerSize = sizeof peer, localSize = sizeof local;
        // getpeername fails on a socket that is not connected, so the server's listening socket is
        // passed over here.
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) !=
                0) {
            continue;
        }
        std::string peerHost, localHost;
        int peerPort = 0, localPort = 0;
        if (!Endpoint(peer, peerHost, peerPort) || !Endpoint(local, localHost, localPort)) continue;
        if (peerPort == wanted.remotePort && peerHost == wanted.remoteAddress &&
            localPort == wanted.localPort) {
            return static_cast<int>(fd);
        }
    }
    return -1;
}

// The client closed its end: a read would find the end of the stream.
bool PeerLeft(int fd) {
    // MSG_PEEK leaves a waiting byte for the real reader, and MSG_DONTWAIT keeps the test from
    // blocking. Waiting data or EAGAIN means the client is still there; zero bytes or an error
    // such as ECONNRESET means it has gone.
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// 200 with a body announced far longer than what is sent: the first bytes, then nothing
// until the hang ends or the client gives up, then the connection drops.
void StallAfterHeaders(const Endpoints& endpoints, httplib::Response& response, int seconds,
                       const std::atomic<bool>& stopping) {
    response.status = 200;
    // The provider is called while the body is being sent, after the handler has returned. It
    // holds `stopping` by reference, so the flag must outlive the response.
    response.set_content_provider(
        kStallAnnounced, "application/octet-stream",
        [endpoints, seconds, &stopping](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset == 0) {
                const std::string first(kStallSent, '0');
                return sink.write(first.data(), first.size());
            }
            // Reached on the second call, once the first bytes are out, so the hang is timed from
            // there. If no socket is found, the loop ends at once. Returning false makes
            // cpp-httplib give up the body short of its announced length.
            const int fd = SocketOf(endpoints);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (!stopping && fd >= 0 && !PeerLeft(fd) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return false;
        });
}

}  // namespace

std::optional<Fault> TakeFault(nlohmann::json& state, std::string_view side,
                               std::string_view command, bool& changed) {
    auto faults = state.find("faults");
    if (faults == state.end() || !faults->is_object()) return std::nullopt;
    auto sideFaults = faults->find(side);
    if (sideFaults == faults->end() || !sideFaults->is_object()) return std::nullopt;
    auto entry = sideFaults->find(command);
    // "*" is tried only when the command has no entry of its own; an entry that is not an object
    // yields no fault instead of falling back. Commands that share "*" also share its count.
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
    fault.redirect = TextAt(wanted, "redirect");
    const auto pad = NumberAt(wanted, "padBytes");
    // A negative number must become 0 before the conversion, or it would wrap to a huge unsigned
    // size.
    fault.padBytes = pad > 0 ? static_cast<std::uint64_t>(pad) : 0;
    // The first match wins, so an entry with both "close" and "status" closes the connection.
    // Delay, padding and trailer are read separately and can accompany an action.
    if (FlagAt(wanted, "close", false)) {
        fault.action = Fault::Action::Close;
    } else if (FlagAt(wanted, "hang", false)) {
        fault.action = Fault::Action::Hang;
    } else if (FlagAt(wanted, "stall", false)) {
        fault.action = Fault::Action::Stall;
    } else if (!fault.redirect.empty()) {
        fault.action = Fault::Action::Redirect;
    } else if (FlagAt(wanted, "garbage", false)) {
        fault.action = Fault::Action::Garbage;
    } else if (fault.httpStatus > 0) {
        fault.action = Fault::Action::Status;
    }

    // This must follow the copying above, because erasing the entry ends the life of what `wanted`
    // refers to.
    const auto count = wanted.find("count");
    if (count != wanted.end() && count->is_number_integer()) {
        // A count of 2 plays twice: the first call stores 1, the second gets 0 and erases the
        // entry but still returns the fault. A count of 0 gives -1, so the entry is erased without
        // playing. Without an integer count the entry stays and plays each time.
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

// The delay comes before whichever action follows. True asks the caller to go on with its normal
// answer; false means the response or the connection has been dealt with.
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
        case Fault::Action::Redirect:
            response.status = 302;
            response.set_header("Location", fault.redirect);
            return false;
        case Fault::Action::Hang:
            // Waits the full time even if the client leaves early, unlike the stall, which watches
            // the peer.
            Wait(std::chrono::seconds(fault.hangSeconds), stopping);
            DropConnection(request);
            return false;
        case Fault::Action::Stall:
            // Returns without waiting; the stall happens later, when cpp-httplib asks the provider
            // for the body.
            StallAfterHeaders(EndpointsOf(request), response, fault.hangSeconds, stopping);
            return false;
        case Fault::Action::Close:
            DropConnection(request);
            return false;
    }
    return true;
}

void PadAnswer(const Fault& fault, httplib::Response& response) {
    if (fault.padBytes == 0) return;
    // The body moves into shared ownership because the provider needs it after this function
    // returns.
    const auto answer = std::make_shared<const std::string>(std::move(response.body));
    const auto type = response.get_header_value("Content-Type");
    response.body.clear();
    // Setting the provider adds a Content-Type again, and cpp-httplib's headers allow duplicates,
    // so the old one is saved and removed first.
    response.headers.erase("Content-Type");
    const std::uint64_t total = answer->size() + fault.padBytes;
    response.set_chunked_content_provider(type, [answer, total](std::size_t offset,
                                                                httplib::DataSink& sink) {
        // With an answer of 100 bytes and 70000 of padding, the writes are 100, 65536 and 4464
        // bytes, and offset 70100 then ends the body. The padding is produced in chunks, so its
        // full size is not held in memory.
        if (offset >= total) {
            sink.done();
            return true;
        }
        if (offset < answer->size())
            return sink.write(answer->data() + offset, answer->size() - offset);
        static const std::string filler(kFillerChunk, '0');
        return sink.write(filler.data(), std::min<std::uint64_t>(filler.size(), total - offset));
    });
}

void DelayAnswer(const Fault& fault, const std::atomic<bool>& stopping) {
    if (fault.delayAfterMs > 0) Wait(std::chrono::milliseconds(fault.delayAfterMs), stopping);
}

// Uses shutdown and not close, because the descriptor still belongs to cpp-httplib, which closes
// it itself; closing it here could free the number for another connection. If no socket matches,
// nothing happens.
void DropConnection(const httplib::Request& request) {
    const int fd = SocketOf(EndpointsOf(request));
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

}  // namespace zorvane::emulator
