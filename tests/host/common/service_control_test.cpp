// The service wait loops and install rules against a scripted service manager.
#include "common/service_control.h"
#include "fake_service_manager.h"

#include <gtest/gtest.h>

using namespace service_control;
using testing_fakes::FakeServiceManager;
using testing_fakes::State;

namespace {

constexpr auto Stopped = ServiceState::Stopped;
constexpr auto StartPending = ServiceState::StartPending;
constexpr auto StopPending = ServiceState::StopPending;
constexpr auto Running = ServiceState::Running;
constexpr auto Paused = ServiceState::Paused;
const State Unreadable = std::nullopt;

// Builds the state repeated the given number of times and then the tail: repeat(StartPending, 4,
// {Running}) has five entries. The fake repeats its last entry, so the end of the tail is the
// state that lasts.
std::deque<State> repeat(State state, int times, std::deque<State> tail = {})
{
    std::deque<State> script(std::size_t(times), state);
    script.insert(script.end(), tail.begin(), tail.end());
    return script;
}

struct Given {
    bool managerOpens = true;
    bool installed = true;
    std::deque<State> script;
};

void configure(FakeServiceManager &fake, const Given &given)
{
    fake.managerOpens = given.managerOpens;
    fake.installed = given.installed;
    // An empty script keeps the fake's default of one Stopped entry, because the fake can't answer
    // from an empty one.
    if (!given.script.empty())
        fake.script = given.script;
}

// Checks both directions: no handle is left open, and none was closed twice or closed as 0. It
// belongs at the end of each case, failed ones included, since early returns are where a handle is
// easily forgotten.
void expectAllClosed(const FakeServiceManager &fake)
{
    EXPECT_EQ(fake.openHandles(), 0u);
    EXPECT_EQ(fake.badCloses, 0);
}

} // namespace

// A pending start already counts as running, a pending stop doesn't. Failures to open or to read
// give false and can't be told apart from a stopped service.
TEST(ServiceControl, QueryServiceRunning)
{
    struct Case {
        const char *name;
        Given given;
        bool running;
    };
    const Case cases[] = {
        {"running", {true, true, {Running}}, true},
        {"start pending", {true, true, {StartPending}}, true},
        {"stopped", {true, true, {Stopped}}, false},
        {"stop pending", {true, true, {StopPending}}, false},
        {"paused", {true, true, {Paused}}, false},
        {"status unreadable", {true, true, {Unreadable}}, false},
        {"not installed", {true, false, {Running}}, false},
        {"no service manager", {false, true, {Running}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServiceManager fake;
        configure(fake, c.given);
        EXPECT_EQ(QueryServiceRunning(fake, kServiceName), c.running);
        // The counters only go up, so a sum of 0 means that each of them is 0: the question must
        // neither change the service nor wait.
        EXPECT_EQ(fake.starts + fake.stops + fake.sleeps, 0);
        expectAllClosed(fake);
    }
}

// One read on entry settles whether the service runs already; up to ten rounds follow, each with a
// look, a start request if the state is Stopped, and a wait. With {Stopped, Stopped, Running} the
// entry read and the first look see Stopped, one start and one wait follow, and the second look
// finds Running. Other states, such as Paused, only use up rounds.
TEST(ServiceControl, StartServiceAndWait)
{
    struct Case {
        const char *name;
        Given given;
        int result, starts, sleeps;
    };
    const Case cases[] = {
        {"no service manager", {false, true, {Running}}, 0, 0, 0},
        {"not installed", {true, false, {Running}}, 0, 0, 0},
        {"status unreadable", {true, true, {Unreadable}}, 0, 0, 0},
        {"already running", {true, true, {Running}}, 1, 0, 0},
        {"stopped, runs after one start", {true, true, {Stopped, Stopped, Running}}, 1, 1, 1},
        {"running on the second read", {true, true, {Stopped, Running}}, 1, 0, 0},
        {"start pending, then running", {true, true, repeat(StartPending, 4, {Running})}, 1, 0, 3},
        {"stopped for good: ten starts", {true, true, {Stopped}}, 0, 10, 10},
        {"paused: no start is asked", {true, true, {Paused}}, 0, 0, 10},
        // The state is looked at before each wait: running only after the last one is too late.
        {"running only after the tenth wait", {true, true, repeat(Stopped, 11, {Running})}, 0, 10, 10},
        {"running at the tenth look", {true, true, repeat(Stopped, 10, {Running})}, 1, 9, 9},
        {"status lost while waiting", {true, true, {Stopped, Stopped, StartPending, Unreadable}}, 0, 1, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServiceManager fake;
        configure(fake, c.given);
        EXPECT_EQ(StartServiceAndWait(fake, kServiceName), c.result);
        EXPECT_EQ(fake.starts, c.starts);
        EXPECT_EQ(fake.sleeps, c.sleeps);
        // Each wait must last exactly one step, so ten rounds come to 10 * kWaitStepMs.
        EXPECT_EQ(fake.sleptMs, c.sleeps * kWaitStepMs);
        EXPECT_EQ(fake.stops, 0);
        expectAllClosed(fake);
    }
}

// The rounds are those of the start, with a stop request while the state is Running, but here the
// state is read once more after the last wait. In the last case the entry read and ten looks use
// up the eleven Running entries, and that extra read finds Stopped, so the result is 1.
// StopPending brings no further request: the stuck case makes one request and waits ten times.
TEST(ServiceControl, StopServiceAndWaitReportsOnlyAStopAsSuccess)
{
    struct Case {
        const char *name;
        Given given;
        int result, stops, sleeps;
    };
    const Case cases[] = {
        {"no service manager", {false, true, {Running}}, 0, 0, 0},
        {"not installed", {true, false, {Running}}, 0, 0, 0},
        {"status unreadable", {true, true, {Unreadable}}, 0, 0, 0},
        {"already stopped", {true, true, {Stopped}}, 1, 0, 0},
        {"running, stops after one request", {true, true, {Running, Running, StopPending, Stopped}}, 1, 1, 2},
        {"never stops", {true, true, {Running}}, 0, 10, 10},
        {"stuck stop pending", {true, true, {Running, Running, StopPending}}, 0, 1, 10},
        {"status lost while waiting", {true, true, {Running, Running, Unreadable}}, 0, 1, 1},
        {"stopped during the last wait", {true, true, repeat(Running, 11, {Stopped})}, 1, 10, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServiceManager fake;
        configure(fake, c.given);
        EXPECT_EQ(StopServiceAndWait(fake, kServiceName), c.result);
        EXPECT_EQ(fake.stops, c.stops);
        EXPECT_EQ(fake.sleeps, c.sleeps);
        EXPECT_EQ(fake.starts, 0);
        expectAllClosed(fake);
    }
}

TEST(ServiceControl, RestartRunsStopThenStart)
{
    struct Case {
        const char *name;
        Given given;
        int result, stops, starts;
    };
    // In the failed stop the service is still Running when the start looks, so no start is
    // requested. The result is 0 all the same, because a restart succeeds only if both halves do.
    // In the last case the stop ends at the third entry, and the repeated Stopped then draws all
    // ten start requests.
    const Case cases[] = {
        {"running service stops and starts again",
         {true, true, {Running, Running, Stopped, Stopped, Stopped, Running}}, 1, 1, 1},
        {"not installed", {true, false, {Running}}, 0, 0, 0},
        // The start still runs after a failed stop.
        {"stop fails, the start still runs", {true, true, repeat(Running, 12, {Running})}, 0, 10, 0},
        {"stops but will not start", {true, true, {Running, Running, Stopped, Stopped}}, 0, 1, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServiceManager fake;
        configure(fake, c.given);
        EXPECT_EQ(RestartService(fake, kServiceName), c.result);
        EXPECT_EQ(fake.stops, c.stops);
        EXPECT_EQ(fake.starts, c.starts);
        expectAllClosed(fake);
    }
}

// Starting goes through the same rounds as StartServiceAndWait, but an installed service costs one
// read more, for the decision to install. That is why "stopped: started" needs three Stopped
// entries before Running, while a newly created service needs only two states ahead of its pending
// start. A status that can't be read leads to a create call even though the service can be opened.
TEST(ServiceControl, InstallAndStartService)
{
    struct Case {
        const char *name;
        Given given;
        bool createSucceeds;
        int creates, starts, sleeps;
    };
    const Case cases[] = {
        {"running: nothing", {true, true, {Running}}, true, 0, 0, 0},
        {"start pending: nothing", {true, true, {StartPending}}, true, 0, 0, 0},
        {"stopped: started", {true, true, {Stopped, Stopped, Stopped, Running}}, true, 0, 1, 1},
        {"paused: waits without a start request", {true, true, {Paused}}, true, 0, 0, 10},
        {"not installed: created and started", {true, false, {Stopped, Stopped, StartPending, Running}}, true, 1, 1, 2},
        {"not installed, creation refused", {true, false, {Stopped}}, false, 1, 0, 0},
        {"status unreadable: treated as not installed", {true, true, {Unreadable, Running}}, true, 1, 0, 0},
        {"no service manager", {false, false, {Stopped}}, true, 0, 0, 0},
    };
    const ServiceDefinition definition = PrintServiceDefinition("C:/Tools/App");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServiceManager fake;
        configure(fake, c.given);
        fake.createSucceeds = c.createSucceeds;
        InstallAndStartService(fake, definition);
        EXPECT_EQ(int(fake.created.size()), c.creates);
        EXPECT_EQ(fake.starts, c.starts);
        EXPECT_EQ(fake.sleeps, c.sleeps);
        // Restart-on-failure actions exactly for a service that was created.
        const int createdOk = c.creates == 1 && c.createSucceeds ? 1 : 0;
        EXPECT_EQ(int(fake.failureActions.size()), createdOk);
        expectAllClosed(fake);
    }
}

// The command line must use backslashes and be quoted: Windows splits an unquoted path at its
// blanks, so "C:\Program Files\..." could be taken for a program named "C:\Program".
TEST(ServiceControl, CreatedServiceRunsThePrintServiceBesideTheHost)
{
    struct Case {
        std::string folder, commandLine;
    };
    const Case cases[] = {
        {"C:/Tools/App", "\"C:\\Tools\\App\\server\\ZUNO.exe\""},
        {"C:/Program Files/Quorvane Utility", "\"C:\\Program Files\\Quorvane Utility\\server\\ZUNO.exe\""},
        {"//server/share/app", "\"\\\\server\\share\\app\\server\\ZUNO.exe\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        FakeServiceManager fake;
        fake.installed = false;
        // The new service reads as Running at once, so the start that follows has nothing to
        // request or wait for.
        fake.script = {Running};
        InstallAndStartService(fake, PrintServiceDefinition(c.folder));
        // Must stop the test on failure, since front() on an empty vector is undefined.
        ASSERT_EQ(fake.created.size(), 1u);
        const auto &made = fake.created.front();
        EXPECT_EQ(made.name, "ZUNO");
        EXPECT_EQ(made.commandLine, c.commandLine);
        ASSERT_EQ(fake.failureActions.size(), 1u);
        EXPECT_EQ(fake.failureActions.front().failureResetSeconds, 60);
        EXPECT_EQ(fake.failureActions.front().restartActions, 3);
        EXPECT_EQ(fake.failureActions.front().restartDelayMs, 0);
    }
}

// The handle is taken by reference and set to 0, and a 0 is not passed on to the manager. The fake
// would count close(0) as a bad close, so the second call shows that nothing reaches it.
TEST(ServiceControl, CloseAndClear)
{
    FakeServiceManager fake;
    auto scm = fake.openManager();
    ASSERT_NE(scm, 0u);
    CloseAndClear(fake, scm);
    EXPECT_EQ(scm, 0u);
    CloseAndClear(fake, scm); // nothing left to close
    expectAllClosed(fake);
}
