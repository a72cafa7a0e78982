// Objects whose end may wait on the network end on the retirement's thread: the thread
// that lets them go goes on at once, and the retirement's own end waits for them.

#include "foundation/retirement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace zorvane {
namespace {

// Its end waits until the test lets it go (or a long patience ran out), as an engine
// waits for a box that does not answer.
class SlowToEnd {
public:
    SlowToEnd(std::shared_future<void> released, std::promise<std::thread::id>& endedOn)
        : released_(std::move(released)), endedOn_(endedOn) {}
    ~SlowToEnd() {
        released_.wait_for(std::chrono::seconds(20));
        endedOn_.set_value(std::this_thread::get_id());
    }

private:
    std::shared_future<void> released_;
    std::promise<std::thread::id>& endedOn_;
};

TEST(Retirement, ObjectsEndOnItsThreadWhileTheCallerGoesOn) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::promise<std::thread::id> firstEnded, secondEnded;
    std::future<std::thread::id> firstOn = firstEnded.get_future();
    std::future<std::thread::id> secondOn = secondEnded.get_future();
    {
        Retirement retirement;
        retirement.retire(std::make_shared<SlowToEnd>(released, firstEnded));
        retirement.retire(std::make_shared<SlowToEnd>(released, secondEnded));
        // Handed over, neither has ended: the caller was not kept waiting.
        EXPECT_EQ(secondOn.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        release.set_value();
        EXPECT_TRUE(retirement.waitUntilEmpty(std::stop_token{}));
        EXPECT_NE(firstOn.get(), std::this_thread::get_id());
    }
    EXPECT_NE(secondOn.get(), std::this_thread::get_id());
}

// The retirement's end still ends what it was handed.
TEST(Retirement, ItsEndWaitsForWhatWasHandedOver) {
    std::promise<void> release;
    std::promise<std::thread::id> ended;
    std::future<std::thread::id> endedOn = ended.get_future();
    release.set_value();
    {
        Retirement retirement;
        retirement.retire(std::make_shared<SlowToEnd>(release.get_future().share(), ended));
    }
    EXPECT_EQ(endedOn.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

}  // namespace
}  // namespace zorvane
