// The tests' own await: a wait that gives up leaves the awaited task running safely; its late
// finish must not write into the waiting test's (by then reused) stack.
#include "support/await_task.h"

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace std::chrono_literals;

namespace {

// The awaited tasks end when their gate fires, which the test starts when it wants them to.
// (The timer's own awaiter: awaiting its private-argument signal binds a null reference.)
QCoro::Task<std::string> finishLate(QTimer *gate, bool *finished)
{
    co_await *gate;
    *finished = true;
    co_return std::string(4096, 'x');
}

QCoro::Task<void> failLate(QTimer *gate, bool *finished)
{
    co_await *gate;
    *finished = true;
    throw std::runtime_error("late failure");
}

// Shut, the gate runs a timer far longer than any test, so that awaiting it waits; opening it
// restarts the timer at zero.
struct Gate : QTimer {
    Gate()
    {
        setSingleShot(true);
        start(std::chrono::hours(1));
    }
    void open() { start(0); }
};

// Lays a patterned block over the stack where the given-up waits had their frames, lets the
// tasks finish and answers how many of its bytes were written meanwhile. The runners end in
// the same resumption as their tasks, so nothing is left to run once `finished` holds.
__attribute__((noinline)) int bytesChangedWhileFinishing(Gate &gate, const std::function<bool()> &finished)
{
    volatile unsigned char block[64 * 1024];
    for (std::size_t i = 0; i < sizeof block; ++i)
        block[i] = static_cast<unsigned char>(0xa5 ^ i);
    gate.open();
    EXPECT_TRUE(testsupport::waitUntil(finished));
    int changed = 0;
    for (std::size_t i = 0; i < sizeof block; ++i)
        changed += block[i] != static_cast<unsigned char>(0xa5 ^ i);
    return changed;
}

} // namespace

TEST(AwaitSupport, ATaskThatFinishesAfterTheLimitIsLeftRunningSafely)
{
    Gate gate;
    bool valueFinished = false;
    bool errorFinished = false;
    EXPECT_THROW(testsupport::await(finishLate(&gate, &valueFinished), 5ms), std::runtime_error);
    EXPECT_THROW(testsupport::await(failLate(&gate, &errorFinished), 5ms), std::runtime_error);
    EXPECT_FALSE(valueFinished || errorFinished);
    EXPECT_EQ(bytesChangedWhileFinishing(gate, [&] { return valueFinished && errorFinished; }), 0)
        << "a late finish wrote into the stack of a wait that had given up";
}

TEST(AwaitSupport, AResultAndAnErrorComeBackWithinTheLimit)
{
    Gate gate;
    bool finished = false;
    gate.open();
    EXPECT_EQ(testsupport::await(finishLate(&gate, &finished), 5s).size(), 4096u);
    EXPECT_TRUE(finished);
    finished = false;
    gate.open();
    EXPECT_THROW(testsupport::await(failLate(&gate, &finished), 5s), std::runtime_error);
    EXPECT_TRUE(finished);
}

TEST(AwaitSupport, WaitingForPostedEventsTakesInWhatTheyPostInTurn)
{
    QObject context;
    int delivered = 0;
    std::function<void()> next = [&] {
        if (++delivered < 50)
            QMetaObject::invokeMethod(&context, next, Qt::QueuedConnection);
    };
    QTimer::singleShot(0, &context, next);
    EXPECT_EQ(delivered, 0);
    ASSERT_TRUE(testsupport::waitPosted());
    EXPECT_EQ(delivered, 50);
}
