// Requests of the user's other programs to the engine of the running one: they reach the
// engine's owning thread and its answer comes back; sizes and waits are bounded.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/engine_service.h"
#include "app/instance_socket.h"
#include "app/single_instance.h"
#include "temp_folder.h"

namespace zorvane {
namespace {

// Answers on a thread of its own, as the engine's owner does.
class FakeOwner : public EngineOwner {
public:
    // The thread starts inside the constructor and uses the service until it is joined, so the
    // service must be declared before the owner and outlive it.
    explicit FakeOwner(EngineService& service)
        : thread_([this, &service](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  // The 50 ms timeout bounds how long a stop request goes unnoticed while no
                  // request arrives.
                  pollfd ready{service.readyFd(), POLLIN, 0};
                  if (poll(&ready, 1, 50) > 0) service.answerWaiting(*this);
              }
          }) {}

    // Called back from answerWaiting() on thread_. It echoes the request's character, a colon and
    // the payload, so a Pause without payload gives "P:" and a test can tell which request was
    // answered.
    std::string handle(EngineRequest request, const std::string& payload) override {
        std::lock_guard lock(mutex_);
        seenOn_.push_back(std::this_thread::get_id());
        return std::string(1, static_cast<char>(request)) + ":" + payload;
    }
    // Returns a copy made under the lock, because the test thread reads while the owner's thread
    // may still append.
    std::vector<std::thread::id> seenOn() {
        std::lock_guard lock(mutex_);
        return seenOn_;
    }
    std::thread::id thread() const { return thread_.get_id(); }

private:
    std::mutex mutex_;
    std::vector<std::thread::id> seenOn_;
    // Declared last on purpose: the mutex and the vector exist before the thread runs, and the
    // jthread destructor requests stop and joins before they are destroyed.
    std::jthread thread_;
};

// Sends each kind of request through the socket to the echoing owner. Locals are destroyed in
// reverse order, so the listener goes before the owner and the service it points to.
TEST(EngineRequests, ReachTheOwnersThreadAndTheAnswerComesBack) {
    testing::TempFolder folder;
    NoWindow host;
    EngineService service;
    FakeOwner owner(service);
    auto listener = InstanceListener::Start(folder.path(), host, &service);
    ASSERT_TRUE(listener);

    const std::string folderRequest = EncodeFolder("alice", "/home/alice/docs/");
    struct Case {
        EngineRequest request;
        std::string payload;
    };
    const Case cases[] = {{EngineRequest::Status, ""},
                          {EngineRequest::Pause, ""},
                          {EngineRequest::Continue, ""},
                          {EngineRequest::AddFolder, folderRequest},
                          {EngineRequest::RemoveFolder, folderRequest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.request));
        std::string answer;
        pid_t pid = 0;
        ASSERT_EQ(AskEngine(folder.path(), c.request, c.payload, answer, pid),
                  EngineContact::Answered);
        // The parentheses matter: they build a std::string first. Without them the char would be
        // added to the literal's pointer as an offset.
        EXPECT_EQ(answer, static_cast<char>(c.request) + (":" + c.payload));
        // Listener and asker share this process, so the pid reported for the other end is our own.
        EXPECT_EQ(pid, getpid());
    }
    // Comparing whole vectors checks two things at once: one call for each of the five requests,
    // and each of them on the owner's thread rather than a listener's.
    EXPECT_EQ(owner.seenOn(), std::vector<std::thread::id>(std::size(cases), owner.thread()));
    // A window is never brought forward by them.
    EXPECT_EQ(ContactRunningInstance(folder.path(), CommandLine{}), SecondStart::NoWindow);
}

// Without an engine (or without anyone listening) the asking program works alone.
TEST(EngineRequests, NoEngineOrNoListenerMeansNotRunning) {
    // Two ways to get NotRunning: nobody listens on the folder, or a listener is there that was
    // started without an engine. In the second case RunningInstance still finds the process, so
    // NotRunning speaks of the engine and not of the program.
    testing::TempFolder folder;
    NoWindow host;
    std::string answer;
    pid_t pid = 0;
    EXPECT_EQ(AskEngine(folder.path(), EngineRequest::Status, "", answer, pid),
              EngineContact::NotRunning);
    auto listener = InstanceListener::Start(folder.path(), host);
    ASSERT_TRUE(listener);
    EXPECT_EQ(AskEngine(folder.path(), EngineRequest::Status, "", answer, pid),
              EngineContact::NotRunning);
    EXPECT_EQ(RunningInstance(folder.path()), getpid());
}

// The limit is tested at one byte above kMaxEngineMessage, first through AskEngine, then on a bare
// connection that goes around the asker's own check.
TEST(EngineRequests, OversizedMessagesAreRefusedOnBothSides) {
    testing::TempFolder folder;
    NoWindow host;
    EngineService service;
    FakeOwner owner(service);
    auto listener = InstanceListener::Start(folder.path(), host, &service);
    ASSERT_TRUE(listener);

    std::string answer;
    pid_t pid = 0;
    EXPECT_EQ(AskEngine(folder.path(), EngineRequest::AddFolder,
                        std::string(kMaxEngineMessage + 1, 'x'), answer, pid),
              EngineContact::Failed);

    // The message is written by hand: one byte for the kind, then a 32-bit size in the machine's
    // byte order. No payload follows, so the listener has to refuse on the announced size alone
    // instead of waiting for the bytes.
    UniqueFd raw = ConnectInstance(folder.path(), std::chrono::seconds(5), pid);
    ASSERT_TRUE(raw);
    const char kind = static_cast<char>(EngineRequest::Status);
    const std::uint32_t size = kMaxEngineMessage + 1;
    ASSERT_TRUE(WriteAll(raw.get(), &kind, 1));
    ASSERT_TRUE(WriteAll(raw.get(), &size, sizeof size));
    char reply = 0;
    EXPECT_EQ(recv(raw.get(), &reply, 1, 0), 0);  // closed without an answer
    // Neither attempt may reach the engine; the owner would have recorded a thread id.
    EXPECT_TRUE(owner.seenOn().empty());
}

// A program that ends while a request waits for its engine does not wait for the answer.
TEST(EngineRequests, ListenerEndsWhileAnAnswerIsAwaited) {
    testing::TempFolder folder;
    NoWindow host;
    // There is no FakeOwner in this test, so nothing calls answerWaiting() and the request stays
    // open.
    EngineService service;
    auto listener = InstanceListener::Start(folder.path(), host, &service);
    ASSERT_TRUE(listener);
    // The request blocks until it gets a result, so it runs on a second thread while this one ends
    // the listener.
    auto asked = std::async(std::launch::async, [&] {
        std::string answer;
        pid_t pid = 0;
        return AskEngine(folder.path(), EngineRequest::Status, "", answer, pid);
    });
    // Nobody answers: the request waits for an owner that is busy elsewhere.
    pollfd ready{service.readyFd(), POLLIN, 0};
    // readyFd turning readable shows that the request has arrived and is waiting. Ending the
    // listener before that point would test a refused connection instead of an abandoned request.
    ASSERT_EQ(poll(&ready, 1, 10000), 1);
    listener.reset();
    EXPECT_EQ(asked.get(), EngineContact::Failed);
}

// The desktop program listens before login and runs its engine only in the main window:
// the engine joins the listener later and leaves it before it goes, also while a request
// waits for it.
TEST(EngineRequests, AnEngineAttachedLaterAnswersUntilItIsDetached) {
    testing::TempFolder folder;
    NoWindow host;
    auto listener = InstanceListener::Start(folder.path(), host);
    ASSERT_TRUE(listener);
    std::string answer;
    pid_t pid = 0;
    {
        EngineService service;
        FakeOwner owner(service);
        // The listener was started without an engine; from here on new requests are routed to this
        // service.
        listener->attachEngine(&service);
        ASSERT_EQ(AskEngine(folder.path(), EngineRequest::Pause, "", answer, pid),
                  EngineContact::Answered);
        EXPECT_EQ(answer, "P:");
        // Must come before the end of the block, where owner and service are destroyed while the
        // listener lives on with a pointer to the service.
        listener->attachEngine(nullptr);
        EXPECT_EQ(AskEngine(folder.path(), EngineRequest::Status, "", answer, pid),
                  EngineContact::NotRunning);
    }

    // Nobody answers the waiting request: detaching gives it up instead of waiting.
    auto service = std::make_unique<EngineService>();
    listener->attachEngine(service.get());
    auto asked = std::async(std::launch::async, [&] {
        std::string late;
        pid_t runner = 0;
        return AskEngine(folder.path(), EngineRequest::Status, "", late, runner);
    });
    pollfd ready{service->readyFd(), POLLIN, 0};
    // Wait until the request is queued, otherwise the detach could come first and the asker would
    // get NotRunning instead of Failed.
    ASSERT_EQ(poll(&ready, 1, 10000), 1);
    // Detach first, then destroy: the listener's thread may be waiting on this service for the
    // pending request, and it must have let go before reset() frees it.
    listener->attachEngine(nullptr);
    service.reset();
    // The two outcomes differ: a request that was already waiting when the engine left is Failed,
    // while one made afterwards finds no engine and is NotRunning.
    EXPECT_EQ(asked.get(), EngineContact::Failed);
    EXPECT_EQ(AskEngine(folder.path(), EngineRequest::Status, "", answer, pid),
              EngineContact::NotRunning);
}

TEST(EngineRequests, AnswersDecodeOnlyWhenWellFormed) {
    EngineStatus status;
    // The newline in the task name has to survive the round trip; fields are separated by NUL
    // bytes, which a file name can't contain.
    ASSERT_TRUE(DecodeStatus(EncodeStatus({true, 12, 40, "a\nb.txt"}), status));
    EXPECT_TRUE(status.paused);
    EXPECT_EQ(status.remaining, 12);
    EXPECT_EQ(status.percent, 40);
    EXPECT_EQ(status.task, "a\nb.txt");

    using namespace std::string_literals;
    // Refused in turn: empty text, a missing fourth field, a flag of "2", a number that is "x",
    // and a number with a trailing blank. Each literal is split after its "\0" because a digit
    // right behind it would be read as part of the octal escape: "\02" is one character.
    for (const std::string& bad : {""s,
                                   "1\0"s
                                   "2\0"s
                                   "3"s,
                                   "2\0"s
                                   "1\0"s
                                   "1\0"s
                                   "x"s,
                                   "1\0"s
                                   "x\0"s
                                   "1\0"s
                                   "t"s,
                                   "1\0"s
                                   "1\0"s
                                   "1 \0"s
                                   "t"s}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DecodeStatus(bad, status));
    }

    std::string user;
    std::string path;
    ASSERT_TRUE(DecodeFolder(EncodeFolder("alice", "/a b/"), user, path));
    EXPECT_EQ(user + "|" + path, "alice|/a b/");
    // Refused are a text without separator, an empty user, an empty path, and a second separator
    // after the path.
    for (const std::string& bad : {"alice"s, "\0/a/"s, "alice\0"s, "alice\0/a/\0/b/"s}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DecodeFolder(bad, user, path));
    }

    FolderAnswer answer = FolderAnswer::Failed;
    std::string entry;
    ASSERT_TRUE(
        DecodeFolderAnswer(EncodeFolderAnswer(FolderAnswer::NotListed, "/a/"), answer, entry));
    EXPECT_EQ(answer, FolderAnswer::NotListed);
    EXPECT_EQ(entry, "/a/");
    EXPECT_FALSE(DecodeFolderAnswer("", answer, entry));
    // "9" is not an answer code, so the text is refused although a well-formed path follows it.
    EXPECT_FALSE(DecodeFolderAnswer("9/a/", answer, entry));
}

}  // namespace
}  // namespace zorvane
