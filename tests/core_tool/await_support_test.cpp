// The tests' own await: a wait that gives up leaves the awaited task running safely; its late
// finish must not write into the waiting test's (by then reused) stack.
#include "core/tool/timing.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace std::chrono_literals;

namespace {

QCoro::Task<std::string> finishLate(bool *finished)
{
    co_await timing::sleep(100ms);
    *finished = true;
    co_return std::string(4096, 'x');
}

QCoro::Task<void> failLate(bool *finished)
{
    co_await timing::sleep(100ms);
    *finished = true;
    throw std::runtime_error("late failure");
}

// Waits for the late finish with a patterned block over the stack where the given-up waits had
// their frames; answers how many of its bytes were written meanwhile.
__attribute__((noinline)) int bytesChangedWhileWaiting(const std::function<bool()> &finished)
{
    volatile unsigned char block[64 * 1024];
    for (std::size_t i = 0; i < sizeof block; ++i)
        block[i] = static_cast<unsigned char>(0xa5 ^ i);
    EXPECT_TRUE(testsupport::waitUntil(finished));
    // The runners end after the awaited tasks: give them their turn.
    testsupport::pumpEvents(20ms);
    int changed = 0;
    for (std::size_t i = 0; i < sizeof block; ++i)
        changed += block[i] != static_cast<unsigned char>(0xa5 ^ i);
    return changed;
}

} // namespace

TEST(AwaitSupport, ATaskThatFinishesAfterTheLimitIsLeftRunningSafely)
{
    bool valueFinished = false;
    bool errorFinished = false;
    EXPECT_THROW(testsupport::await(finishLate(&valueFinished), 5ms), std::runtime_error);
    EXPECT_THROW(testsupport::await(failLate(&errorFinished), 5ms), std::runtime_error);
    EXPECT_FALSE(valueFinished);
    EXPECT_EQ(bytesChangedWhileWaiting([&] { return valueFinished && errorFinished; }), 0)
        << "a late finish wrote into the stack of a wait that had given up";
}

TEST(AwaitSupport, AResultAndAnErrorComeBackWithinTheLimit)
{
    bool finished = false;
    EXPECT_EQ(testsupport::await(finishLate(&finished), 5s).size(), 4096u);
    EXPECT_TRUE(finished);
    EXPECT_THROW(testsupport::await(failLate(&finished), 5s), std::runtime_error);
}
