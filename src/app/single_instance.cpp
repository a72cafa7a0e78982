#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstdint>
#include <cstring>

#include "app/environment.h"
#include "app/instance_socket.h"
#include "foundation/xdg.h"

namespace zorvane {
namespace {

constexpr char kActivate = 'A';
constexpr char kHandOver = 'H';
constexpr std::uint32_t kMaxPayload = 64 * 1024;
constexpr std::chrono::seconds kTimeout{5};

}  // namespace

std::string InstanceFolder() {
    const std::string runtime = XdgRuntimeDir();
    if (!runtime.empty()) return runtime;
    std::string temp = PrivateTempFolder();
    if (!temp.empty()) temp.pop_back();
    return temp;
}

std::unique_ptr<InstanceListener> InstanceListener::Start(const std::string& folder,
                                                          InstanceHost& host,
                                                          EngineRequests* engine) {
    if (folder.empty()) return nullptr;
    const std::string path = InstanceSocketPath(folder);
    if (path.empty()) return nullptr;
    UniqueFd lock(open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
    if (!lock || flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return nullptr;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // Holding the lock proves that whatever sits at the path is left from a crash.
    unlink(path.c_str());
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket || bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(socket.get(), 8) != 0)
        return nullptr;
    return std::unique_ptr<InstanceListener>(
        new InstanceListener(std::move(lock), std::move(socket), path, host, engine));
}

InstanceListener::InstanceListener(UniqueFd lock, UniqueFd socket, std::string socketPath,
                                   InstanceHost& host, EngineRequests* engine)
    : lock_(std::move(lock)),
      socket_(std::move(socket)),
      wake_(eventfd(0, EFD_CLOEXEC)),
      socketPath_(std::move(socketPath)),
      host_(host),
      engine_(engine),
      thread_([this](std::stop_token stop) { serve(stop); }) {}

InstanceListener::~InstanceListener() {
    thread_.request_stop();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = write(wake_.get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    unlink(socketPath_.c_str());
}

void InstanceListener::serve(std::stop_token stop) {
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        if (poll(fds, 2, 1000) <= 0 || !(fds[0].revents & POLLIN)) continue;
        UniqueFd client(accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client) answer(stop, client.get());
    }
}

void InstanceListener::answer(std::stop_token stop, int client) {
    pid_t peer = 0;
    if (!PeerIsThisUser(client, peer)) return;
    SetSocketTimeouts(client, kTimeout);

    char kind = 0;
    std::uint32_t size = 0;
    if (!ReadAll(client, &kind, 1) || !ReadAll(client, &size, sizeof size) || size > kMaxPayload)
        return;
    std::string payload(size, '\0');
    if (!ReadAll(client, payload.data(), size)) return;
    if (IsEngineRequest(kind)) return answerEngine(stop, client, kind, payload);

    const ShownWindow window = host_.shownWindow();
    if (window == ShownWindow::Main && kind == kHandOver)
        host_.handOver(payload);
    else if (window != ShownWindow::None)
        host_.bringToFront(window);
    const char reply = static_cast<char>(window);
    WriteAll(client, &reply, 1);
}

void InstanceListener::attachEngine(EngineRequests* engine) {
    std::unique_lock lock(engineMutex_);
    if (asking_) asking_->request_stop();
    engineIdle_.wait(lock, [this] { return asking_ == nullptr; });
    engine_ = engine;
}

void InstanceListener::answerEngine(std::stop_token stop, int client, char kind,
                                    const std::string& payload) {
    std::string reply;
    char code = static_cast<char>(EngineAnswer::NoEngine);
    std::unique_lock lock(engineMutex_);
    if (engine_) {
        // Given up when the listener ends or the engine is detached.
        std::stop_source asking;
        const std::stop_callback ending(stop, [&asking] { asking.request_stop(); });
        asking_ = &asking;
        EngineRequests* engine = engine_;
        lock.unlock();
        std::optional<std::string> answered =
            engine->answer(asking.get_token(), static_cast<EngineRequest>(kind), payload);
        lock.lock();
        asking_ = nullptr;
        engineIdle_.notify_all();
        lock.unlock();
        if (!answered || answered->size() > kMaxEngineMessage) return;
        reply = std::move(*answered);
        code = static_cast<char>(EngineAnswer::Done);
    } else {
        lock.unlock();
    }
    const auto size = static_cast<std::uint32_t>(reply.size());
    if (WriteAll(client, &code, 1) && WriteAll(client, &size, sizeof size))
        WriteAll(client, reply.data(), reply.size());
}

SecondStart ContactRunningInstance(const std::string& folder, const CommandLine& commandLine) {
    pid_t pid = 0;
    UniqueFd socket = ConnectInstance(folder, kTimeout, pid);
    if (!socket) return SecondStart::NotRunning;

    // The path travels with its terminating zero, as the hand-over always carried it.
    std::string payload;
    if (commandLine.menuxetPending) payload = commandLine.menuxetArgument + '\0';
    const char kind = commandLine.menuxetPending ? kHandOver : kActivate;
    const auto size = static_cast<std::uint32_t>(payload.size());
    char reply = 0;
    if (!WriteAll(socket.get(), &kind, 1) || !WriteAll(socket.get(), &size, sizeof size) ||
        !WriteAll(socket.get(), payload.data(), payload.size()) ||
        !ReadAll(socket.get(), &reply, 1))
        return SecondStart::NoWindow;

    switch (static_cast<ShownWindow>(reply)) {
        case ShownWindow::Login:
            return SecondStart::LoginShown;
        case ShownWindow::Main:
            return commandLine.menuxetPending ? SecondStart::HandedOver
                                              : SecondStart::BroughtForward;
        case ShownWindow::None:
            break;
    }
    return SecondStart::NoWindow;
}

pid_t RunningInstance(const std::string& folder) {
    pid_t pid = 0;
    return ConnectInstance(folder, kTimeout, pid) ? pid : 0;
}

}  // namespace zorvane
