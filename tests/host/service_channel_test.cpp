// The service-control channel on the engine's messenger: its answers, the worker that keeps the
// event loop free, one create for concurrent installs, replacing and ending the channel.
#include "common/fake_service_manager.h"
#include "engine/engine.h"
#include "engine/messenger/method_channel.h"
#include "service_channel.h"
#include "support/await_task.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <iostream>
#include <sstream>

using engine::MethodResult;
using service_control::ServiceState;
using testing_fakes::FakeServiceManager;
using testsupport::await;

namespace {

// Drives the channel from its client end: a call goes out through app, and the answer comes back
// while the test pumps the event loop. Each test scripts a fake service manager, hands it to
// setUp, and then checks both the answers and what the fake counted. Two tests also hold the
// service work in a Gate, so that they can look at the event loop, or end the channel, while a
// start is still under way. The channel outlives a single call, so every test finishes by taking
// it down.
class ServiceChannelTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the channel ends while its engine still
    // exists. One of its runs follows a test that has already torn the channel down, so a second
    // teardown has to be harmless.
    void TearDown() override { service_channel::TearDownServiceChannel(); }

    // Called by the tests themselves, not by GoogleTest, whose hook is spelled SetUp: the fake has
    // to be scripted before the channel gets it.
    void setUp(std::shared_ptr<FakeServiceManager> manager)
    {
        service_channel::SetUpServiceChannel(engine, manager, service_control::PrintServiceDefinition("C:/App"));
    }

    // Declared before app, which takes its messenger; members are built in this order and
    // destroyed in reverse.
    engine::Engine engine{engine::EngineProject{}};
    engine::MethodChannel app{engine.messenger(), "zuno.channel"};
};

// Holds the worker inside a wait until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are read and written under the mutex, as the worker and the test's thread share
    // them.
    bool entered = false;
    bool open = false;
    // The gate never closes again, so once released, later waits pass straight through, as does a
    // wait that begins after the release.
    void pass()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Polled by waitUntil, which leaves the test's thread free to run events; waiting on the
    // condition variable here would block the event loop under test.
    bool wasEntered()
    {
        std::lock_guard lock(mutex);
        return entered;
    }
};

} // namespace

TEST_F(ServiceChannelTest, AnswersTheFourMethodsAndNothingElse)
{
    auto fake = std::make_shared<FakeServiceManager>();
    fake->script = {ServiceState::Running};
    std::ostringstream printed;
    // Redirected before setUp, because the expected text starts with a banner that stands ahead of
    // the first method name. Only EXPECT checks follow until the buffer is restored, so a failed
    // one cannot skip that step.
    auto *saved = std::cout.rdbuf(printed.rdbuf());
    setUp(fake);
    struct Case {
        std::string method;
        MethodResult expected;
    };
    // Method names are case-sensitive: "IsServiceRunning" is answered and "isServiceRunning" is
    // not, though the printed text lists both.
    const Case cases[] = {
        {"IsServiceRunning", MethodResult::success(true)},
        {"startService", MethodResult::success(std::int32_t(1))},
        {"InstallService", MethodResult::success(std::int32_t(1))},
        {"isServiceRunning", MethodResult::notImplemented()},
        {"zero", MethodResult::notImplemented()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(await(app.invokeMethod(c.method, engine::EncodableValue("ignored"))), c.expected);
    }
    std::cout.rdbuf(saved);
    EXPECT_EQ(printed.str(), "===== printer_initialize =======\n\n"
                             "IsServiceRunning\nstartService\nPCSUnitFlag : \nInstallService\nisServiceRunning\nzero\n");
}

TEST_F(ServiceChannelTest, SlowServiceWorkLeavesTheEventLoopFree)
{
    auto fake = std::make_shared<FakeServiceManager>();
    // The service is seen stopped before it runs, so the start has to wait, and that wait enters
    // the gate.
    fake->script = {ServiceState::Stopped, ServiceState::Stopped, ServiceState::Running};
    Gate gate;
    fake->onSleep = [&gate] { gate.pass(); };
    setUp(fake);

    std::optional<MethodResult> started;
    // Kept as a named local because the coroutine reaches its captures through the lambda object,
    // which must live until the coroutine ends.
    auto startCall = [&]() -> QCoro::Task<> { started = co_await app.invokeMethod("startService"); };
    auto running = startCall();
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.wasEntered(); }));

    // While the worker waits on the service, timers fire and other calls are answered.
    bool timerFired = false;
    QTimer::singleShot(0, [&timerFired] { timerFired = true; });
    EXPECT_TRUE(await(app.invokeMethod("other")).isNotImplemented());
    EXPECT_TRUE(testsupport::waitUntil([&] { return timerFired; }));
    // The gate is still shut, which proves that the timer and the other answer did not come after
    // the start.
    EXPECT_FALSE(started.has_value());

    gate.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return started.has_value(); }));
    EXPECT_EQ(*started, MethodResult::success(std::int32_t(1)));
    EXPECT_EQ(fake->starts, 1);
}

TEST_F(ServiceChannelTest, ConcurrentInstallsCreateTheServiceOnce)
{
    auto fake = std::make_shared<FakeServiceManager>();
    fake->installed = false;
    fake->script = {ServiceState::Stopped, ServiceState::Stopped, ServiceState::StartPending, ServiceState::Running};
    setUp(fake);

    std::vector<MethodResult> results;
    // The three calls are issued without awaiting one another, so they overlap; the first creates
    // and starts the service and the others must find it there.
    auto install = [&]() -> QCoro::Task<> { results.push_back(co_await app.invokeMethod("InstallService")); };
    auto first = install();
    auto second = install();
    auto third = install();
    ASSERT_TRUE(testsupport::waitUntil([&] { return results.size() == 3; }, std::chrono::seconds(30)));
    for (const auto &result : results)
        EXPECT_EQ(result, MethodResult::success(std::int32_t(1)));
    EXPECT_EQ(fake->created.size(), 1u);
    EXPECT_EQ(fake->starts, 1);
    EXPECT_EQ(fake->openHandles(), 0u);
}

TEST_F(ServiceChannelTest, SettingUpAgainReplacesAndTearingDownEnds)
{
    auto stopped = std::make_shared<FakeServiceManager>();
    stopped->script = {ServiceState::Stopped};
    auto running = std::make_shared<FakeServiceManager>();
    running->script = {ServiceState::Running};

    setUp(stopped);
    EXPECT_EQ(await(app.invokeMethod("IsServiceRunning")), MethodResult::success(false));
    // Set up again without a teardown between. The two fakes give opposite answers, so the result
    // shows which manager was asked.
    setUp(running);
    EXPECT_EQ(await(app.invokeMethod("IsServiceRunning")), MethodResult::success(true));
    EXPECT_EQ(running->queries, 1);
    service_channel::TearDownServiceChannel();
    EXPECT_TRUE(await(app.invokeMethod("IsServiceRunning")).isNotImplemented());
}

TEST_F(ServiceChannelTest, CallsQueuedAtTheEndAreAnsweredNotImplemented)
{
    auto fake = std::make_shared<FakeServiceManager>();
    fake->script = {ServiceState::Stopped};
    Gate gate;
    fake->onSleep = [&gate] { gate.pass(); };
    setUp(fake);

    std::vector<MethodResult> results;
    // The name is taken by value so that the coroutine owns its copy; a reference to the caller's
    // temporary would dangle after the first suspension.
    auto call = [&](std::string method) -> QCoro::Task<> { results.push_back(co_await app.invokeMethod(method)); };
    auto busy = call("startService");
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.wasEntered(); }));
    auto queued = call("IsServiceRunning");
    // Gives the second call time to reach the channel and queue behind the held start.
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    // The teardown blocks this thread until the start ends, so the gate has to be opened from
    // another one.
    std::thread opener([&gate] { gate.release(); });
    service_channel::TearDownServiceChannel(); // waits for the start in progress
    opener.join();
    // Answers reach the callers through the event loop, so it must run once more after the
    // teardown. They are counted below, not compared in order.
    ASSERT_TRUE(testsupport::waitUntil([&] { return results.size() == 2; }));
    // The queued query never ran; the start in progress finished and answered.
    EXPECT_EQ(std::count(results.begin(), results.end(), MethodResult::notImplemented()), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), MethodResult::success(std::int32_t(1))), 1);
}
