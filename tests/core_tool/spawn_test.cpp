/*
 * Checks that coroutines started with spawn() are counted until they end, and that an error
 * escaping from one reaches the error hook without stopping the event loop. The scale that
 * shortens pauses is tried as well. Observer and scale outlast a single test, so each test puts
 * them back before it ends.
 */
#include "core/tool/error_hooks.h"
#include "core/tool/spawn.h"
#include "core/tool/timing.h"

#include "support/await_task.h"
#include "support/idle.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// The pause comes first, so the error is raised from the event loop, after spawn() has returned to
// its caller.
QCoro::Task<void> failLater()
{
    co_await timing::sleep(std::chrono::milliseconds(5));
    throw std::runtime_error("late failure");
}
// Writes through a reference, so the caller's flag must live until the task has ended.
QCoro::Task<void> finishAfter(std::chrono::milliseconds span, bool &done)
{
    co_await timing::sleep(span);
    done = true;
}
} // namespace

TEST(Spawn, RunningTasksAreCountedUntilTheyEndHoweverTheyEnd)
{
    // The count covers the whole process, so a task left over from an earlier test would spoil the
    // figures below.
    ASSERT_EQ(spawnedRunning(), 0);
    error_hooks::setObserver([](const QString &) {});
    bool shortDone = false;
    bool longDone = false;
    spawn(finishAfter(std::chrono::milliseconds(5), shortDone));
    spawn(finishAfter(std::chrono::milliseconds(150), longDone));
    spawn(failLater());
    // Each task has stopped at its pause and no events have run since, so none can have ended yet.
    EXPECT_EQ(spawnedRunning(), 3);
    ASSERT_TRUE(testsupport::waitIdle());
    error_hooks::setObserver({});
    // Idle means the slowest one has ended too, the failed one included.
    EXPECT_TRUE(shortDone);
    EXPECT_TRUE(longDone);
    EXPECT_EQ(spawnedRunning(), 0);
}

TEST(Spawn, AnEscapedErrorReachesTheAsyncHookAndTheLoopGoesOn)
{
    QStringList lines;
    error_hooks::setObserver([&](const QString &line) { lines << line; });
    spawn(failLater());
    // This error is raised within the call, the other one about 5 ms later. Waiting for two lines
    // covers both without relying on their order.
    guarded([] { throw std::logic_error("slot failure"); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return lines.size() == 2; }));
    error_hooks::setObserver({});
    EXPECT_TRUE(lines.contains("globe ->  slot failure\n"));
    EXPECT_TRUE(lines.contains("globe ->  late failure\n"));
}

TEST(Timing, ScaleShortensPauses)
{
    // With 0.01, 60000 ms become 600 ms and the 5000 ms pause below about 50 ms, well under the
    // bound of 2000 ms.
    timing::setScale(0.01);
    EXPECT_EQ(timing::scaled(std::chrono::milliseconds(60000)).count(), 600);
    QElapsedTimer clock;
    clock.start();
    testsupport::await(timing::sleep(std::chrono::milliseconds(5000)));
    EXPECT_LT(clock.elapsed(), 2000);
    timing::setScale(1.0);
    EXPECT_EQ(timing::scaled(std::chrono::milliseconds(300)).count(), 300);
}
