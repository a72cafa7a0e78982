// box-emulator: plays the box (behind Apache, which serves its WebDAV tree) and the
// vendor's cloud for tests of the client against real servers.

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "box_server.h"
#include "cloud_server.h"
#include "request_log.h"
#include "state_store.h"
#include "test_endpoints.h"
#include "wire_text.h"

namespace {

// The ports are long long so that ParseDecimal can fill them and the range check sees the full
// value before it is narrowed to int.
struct Options {
    std::string statePath;
    std::string stackRoot;
    std::string bindAddress = "127.0.0.1";
    long long boxPort = 9101;
    long long cloudPort = 8080;
};

constexpr const char* kUsage =
    "usage: box-emulator --state FILE --root STACK [--box-port N] [--cloud-port N] "
    "[--bind ADDR]\n"
    "  a port of 0 takes any free port; the ports in use are printed on stderr\n";

// Arguments come in pairs of name and value. A name without a value, an unknown name or an
// unreadable port fails the whole parse, and a repeated option keeps its last value.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (name == "--state") {
            options.statePath = value;
        } else if (name == "--root") {
            options.stackRoot = value;
        } else if (name == "--bind") {
            options.bindAddress = value;
        } else if (name == "--box-port") {
            if (!zorvane::emulator::ParseDecimal(value, options.boxPort)) return false;
        } else if (name == "--cloud-port") {
            if (!zorvane::emulator::ParseDecimal(value, options.cloudPort)) return false;
        } else {
            return false;
        }
    }
    const auto validPort = [](long long port) { return port >= 0 && port <= 65535; };
    return !options.statePath.empty() && !options.stackRoot.empty() && validPort(options.boxPort) &&
           validPort(options.cloudPort);
}

// Gives the port in use, or a negative number on failure. For port 0 the system's choice comes
// back, which main needs in order to print it.
int Bind(httplib::Server& server, const std::string& address, long long port) {
    if (port == 0) return server.bind_to_any_port(address);
    return server.bind_to_port(address, static_cast<int>(port)) ? static_cast<int>(port) : -1;
}

void Configure(httplib::Server& server) {
    // Hanging faults hold a thread each; leave room for the requests beside them.
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
}

}  // namespace

// Exits with 2 for bad arguments, 1 when the state can't be loaded or a port can't be bound, and 0
// after a stop signal.
int main(int argc, char** argv) {
    using namespace zorvane::emulator;
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Every thread started from here on leaves SIGTERM and SIGINT to sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Threads inherit the mask, so this has to run before any is created. A signal that arrives
    // during startup stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a client that has closed its connection then fails with an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);

    StateStore store(options.statePath);
    if (store.load() != 0) return 1;
    RequestLog log;
    std::atomic<bool> stopping{false};

    httplib::Server boxHttp;
    httplib::Server cloudHttp;
    Configure(boxHttp);
    Configure(cloudHttp);
    BoxServer box(store, log, options.stackRoot, stopping);
    CloudServer cloud(store, log, options.stackRoot, stopping);
    box.install(boxHttp);
    cloud.install(cloudHttp);
    InstallTestEndpoints(cloudHttp, store, log);

    // Binding is separate from listening, so a port that is taken ends the program before any
    // server thread starts, and ports chosen by the system are known in time to be printed.
    const int boxPort = Bind(boxHttp, options.bindAddress, options.boxPort);
    const int cloudPort = Bind(cloudHttp, options.bindAddress, options.cloudPort);
    if (boxPort < 0 || cloudPort < 0) {
        std::fprintf(stderr, "box-emulator: cannot listen on %s (box port %lld, cloud port %lld)\n",
                     options.bindAddress.c_str(), options.boxPort, options.cloudPort);
        return 1;
    }
    std::fprintf(stderr, "box-emulator: box port %d, cloud port %d on %s\n", boxPort, cloudPort,
                 options.bindAddress.c_str());

    // listen_after_bind blocks until the server is stopped, so each server gets its own thread and
    // the main thread is free to wait for the signal.
    std::thread boxThread([&] { boxHttp.listen_after_bind(); });
    std::thread cloudThread([&] { cloudHttp.listen_after_bind(); });
    int received = 0;
    sigwait(&stopSignals, &received);
    std::fprintf(stderr, "box-emulator: %s, stopping\n", strsignal(received));
    // Set before the servers are stopped: a handler waiting in a fault ends early when it sees
    // this, while the joins below could otherwise last as long as the hang.
    stopping = true;
    boxHttp.stop();
    cloudHttp.stop();
    boxThread.join();
    cloudThread.join();
    return 0;
}
