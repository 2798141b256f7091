// The batch runner: at most five tasks in flight, input order of starts, completion order of
// results, every item once, and a run that always finishes.
#include "core/tool/device/async_task.h"
#include "core/tool/device/completion.h"
#include "core/tool/error_hooks.h"

#include "device_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

using device_tasks::Completion;

// Tasks that wait until the test opens their gate, so the test decides the finishing order.
struct GatedTasks {
    // A gate is created by whichever side asks first, run() or open(). A std::map keeps its
    // elements in place when others are added, which matters because tasks are waiting on them.
    std::map<int, Completion<bool>> gates;
    QList<int> started;
    int inFlight = 0;
    int peak = 0;

    // Runs up to the gate as soon as it is called, so starts are recorded at once. The result is
    // ten times the item, so it cannot be mistaken for the item itself.
    QCoro::Task<int> run(int item)
    {
        started << item;
        peak = std::max(peak, ++inFlight);
        co_await gates[item].wait();
        --inFlight;
        co_return item * 10;
    }
    // Opening the gate is not enough: the events that follow let the task end and the runner start
    // the next item, so that the counters are settled when the test reads them.
    void open(int item)
    {
        gates[item].complete(true);
        testsupport::pumpEvents(std::chrono::milliseconds(5));
    }
};

struct RunCase {
    const char *name;
    int items;
    // Must name each item once, and an item only after it has started. A gate opened too early
    // would let its task run straight through and shift the order of the results.
    std::vector<int> finishOrder; // items opened one after the other
};
// GoogleTest finds this by its name and shows the case's name instead of the raw bytes of the
// struct.
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class BatchRunner : public ::testing::TestWithParam<RunCase> {};

TEST_P(BatchRunner, KeepsFiveInFlightAndGivesResultsInFinishingOrder)
{
    const auto &c = GetParam();
    GatedTasks tasks;
    QList<int> items;
    for (int i = 0; i < c.items; ++i)
        items << i;
    std::optional<QList<int>> results;
    bool done = false;
    // The coroutine reaches its captures through this lambda object, so the lambda must be a named
    // variable that outlives the run. A temporary would be gone after the first suspension.
    auto body = [&]() -> QCoro::Task<void> {
        results = co_await asyncTask::asyncTaskCompleter(items, [&](const int &item) { return tasks.run(item); });
        done = true;
    };
    // The call runs the body until it first has to wait, so the first tasks have already started
    // when the next line checks them.
    auto runner = body();

    // Gives 0 for the empty case, 3 for three items and 5 for twelve.
    EXPECT_EQ(tasks.inFlight, std::min(c.items, 5)) << "all free slots are used at once";
    for (int item : c.finishOrder) {
        // As long as one item is still closed, the run must not report its end.
        ASSERT_FALSE(done);
        tasks.open(item);
        EXPECT_LE(tasks.inFlight, 5);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    QList<int> expected;
    for (int item : c.finishOrder)
        expected << item * 10;
    EXPECT_EQ(*results, expected);
    EXPECT_EQ(tasks.started, items) << "tasks start in input order, each once";
    EXPECT_EQ(tasks.peak, std::min(c.items, 5));
    EXPECT_EQ(items.size(), c.items) << "the caller's list is not changed";
}

// In "twelve", items 0 to 4 start first. Ending 3 starts 5, ending 5 starts 6, ending 0 starts 7,
// and so on until ending 4 starts 11. The results then begin 30, 50, 0, 60. The function at the
// end makes the test names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, BatchRunner,
    ::testing::ValuesIn(std::vector<RunCase>{
        {"empty", 0, {}},
        {"three_start_at_once", 3, {2, 0, 1}},
        {"exactly_five", 5, {4, 3, 2, 1, 0}},
        // The fastest of the first five comes first; a freed slot starts the next item at once.
        {"twelve", 12, {3, 5, 0, 6, 1, 2, 4, 11, 7, 8, 10, 9}},
        {"twelve_in_order", 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    }),
    [](const auto &info) { return std::string(info.param.name); });

// Items are handled by position and not by value, so the runner must not drop or merge equal ones.
TEST(BatchRunnerItems, TheSameItemTwiceRunsTwice)
{
    int runs = 0;
    const QList<int> results = testsupport::await(asyncTask::asyncTaskCompleter(QList<int>{7, 7}, [&](const int &item) -> QCoro::Task<int> {
        ++runs;
        co_await timing::sleep(std::chrono::milliseconds(1));
        co_return item;
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(results, (QList<int>{7, 7}));
}

// These tasks end within the call that starts them, so no slot is ever freed by a later event.
// Forty items are eight times the limit, and a runner counting on such an event would stop after
// the first five. The results also keep the input order, as each task is over before the next
// starts.
TEST(BatchRunnerItems, TasksThatNeverWaitStillAllRun)
{
    QList<int> items;
    for (int i = 0; i < 40; ++i)
        items << i;
    const QList<int> results = testsupport::await(
        asyncTask::asyncTaskCompleter(items, [](const int &item) -> QCoro::Task<int> { co_return item + 1; }));
    ASSERT_EQ(results.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(results[i], i + 1);
}

// Fails for odd items and returns even ones. The pause makes the error come after the start, while
// the runner is waiting.
QCoro::Task<int> failOdd(int item)
{
    co_await timing::sleep(std::chrono::milliseconds(1));
    if (item % 2)
        throw std::runtime_error("device " + std::to_string(item) + " failed");
    co_return item;
}

// The fallback gets the item and the error's text, and what it returns takes the place of the
// missing result. Four items therefore still give four results.
TEST(BatchRunnerErrors, ARaisingTaskGivesTheFallbackResult)
{
    const QList<QString> results = testsupport::await(asyncTask::asyncTaskCompleter(
        QList<int>{0, 1, 2, 3},
        [](const int &item) -> QCoro::Task<QString> { co_return QString::number(co_await failOdd(item)); },
        [](const int &item, const QString &error) { return QString::number(item) + ": " + error; }));
    // The pauses are equally long, so the finishing order is not fixed. Each text begins with its
    // one-digit item, and sorting brings them back into input order.
    QStringList sorted(results.begin(), results.end());
    sorted.sort();
    ASSERT_EQ(sorted.size(), 4);
    EXPECT_EQ(sorted[0].toStdString(), "0");
    EXPECT_NE(sorted[1].indexOf("1: "), -1);
    EXPECT_NE(sorted[1].indexOf("device 1 failed"), -1);
    EXPECT_EQ(sorted[2].toStdString(), "2");
    EXPECT_NE(sorted[3].indexOf("device 3 failed"), -1);
}

// With no fallback a failed item leaves no result: of 1, 2 and 3 only 2 comes back, and the other
// two each give a line at the hook.
TEST(BatchRunnerErrors, WithoutAFallbackTheRunFinishesAndTheErrorReachesTheHook)
{
    QStringList reported;
    error_hooks::setObserver([&](const QString &line) { reported << line; });
    const QList<int> results = testsupport::await(asyncTask::asyncTaskCompleter(QList<int>{1, 2, 3}, &failOdd));
    // The observer refers to the local list and must be removed before that goes out of scope.
    error_hooks::setObserver({});
    EXPECT_EQ(results, QList<int>{2});
    EXPECT_EQ(reported.filter("failed").size(), 2);
}

TEST(BatchRunnerItems, SliceListTakesTheFirstElements)
{
    QList<int> list{1, 2, 3};
    // Takes the elements out of the caller's list: two of {1, 2, 3} leave {3}. Asking for more
    // than is left gives the rest, and an empty list gives an empty one.
    EXPECT_EQ(asyncTask::sliceList(list, 2), (QList<int>{1, 2}));
    EXPECT_EQ(list, QList<int>{3});
    EXPECT_EQ(asyncTask::sliceList(list, 5), QList<int>{3});
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(asyncTask::sliceList(list, 1).isEmpty());
}

// Against the simulated print service: a batch of twelve devices never has more than five
// requests at the service at once.
class BatchRunnerAtTheService : public devicetest::DeviceTest {};

TEST_F(BatchRunnerAtTheService, NeverMoreThanFiveRequestsAtOnce)
{
    std::vector<zuno_sim::DeviceSpec> specs;
    for (int i = 1; i <= 12; ++i)
        specs.push_back(usbDevice("d" + std::to_string(i), i));
    connectAll(specs);
    // Holds each answer back for 30 ms so that requests overlap at the service. Without the delay
    // they might end one by one and never reach the limit.
    zuno_sim::ScriptRule slow;
    slow.funcname = "WriteData";
    slow.delay = std::chrono::milliseconds(30);
    sim.addRule(slow);

    QList<SinglePrinterTaskParams> inputs;
    for (qint64 id : HttpApi::batchIdsList)
        inputs << SinglePrinterTaskParams{id, {{"command", "1b 40 "}}};
    const auto results = testsupport::await(asyncTask::asyncTaskCompleter(
        inputs, [](const SinglePrinterTaskParams &p) -> QCoro::Task<SinglePrinterTaskResult> {
            const auto reply = co_await promise::getWriteData(HttpApi::printerIdMap.value(p.id), p.data["command"].toString());
            SinglePrinterTaskResult result{p.id, {}};
            // Stays without a code when there is no reply or a code other than 0, which the
            // comparison below then reports for that device.
            if (reply && (*reply)["code"] == 0)
                result.codes << 0;
            co_return result;
        }));
    ASSERT_EQ(results.size(), 12);
    for (const auto &r : results)
        EXPECT_EQ(r.codes, QList<int>{0}) << r.id;
    EXPECT_EQ(sim.requests("WriteData").size(), 12u);
    // Asks for exactly five, so a runner that leaves slots unused fails as well as one that
    // exceeds the limit.
    EXPECT_EQ(sim.peakInFlight(), 5);
}

} // namespace

namespace {

TEST(SharedResults, EveryWaiterGetsTheWholeValue)
{
    device_tasks::Completion<QString> gate;
    const auto shared = device_tasks::SharedTask<QString>::start(gate.wait());
    // Has its full size from the start, because the waiters store by index at moments of their
    // own.
    std::vector<std::optional<QString>> got(3);
    auto wait = [&](int i) -> QCoro::Task<void> { got[i] = co_await shared.wait(); };
    auto a = wait(0);
    auto b = wait(1);
    // Comes between the waiters on purpose: two are already waiting and the third asks when the
    // value is there. A value moved out to the first waiter would leave the others without the
    // text.
    gate.complete(QStringLiteral("result text"));
    auto c = wait(2); // after completion
    ASSERT_TRUE(testsupport::waitUntil([&] { return got[0] && got[1] && got[2]; }));
    for (const auto &value : got)
        EXPECT_EQ(value->toStdString(), "result text");
}

TEST(SharedResults, AnErrorReachesEveryWaiter)
{
    device_tasks::Completion<int> gate;
    const auto shared = device_tasks::SharedTask<int>::start(gate.wait());
    int errors = 0;
    // Counts only a std::runtime_error, so the error must arrive with the type it was raised with.
    auto wait = [&]() -> QCoro::Task<void> {
        try {
            co_await shared.wait();
        } catch (const std::runtime_error &) {
            ++errors;
        }
    };
    auto a = wait();
    auto b = wait();
    // Ends the gate with an error instead of a value. Both waiters are already waiting, and each
    // must have it raised anew in its own coroutine for the count to reach two.
    gate.fail(std::make_exception_ptr(std::runtime_error("no")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return errors == 2; }));
}

} // namespace
