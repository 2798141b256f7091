// The timing seam: no pause and no limit ends before its figure (Qt's default timers may fire
// up to 5 % early, which made 300 ms retries come 287 ms apart).
#include "core/tool/timing.h"

#include "support/await_task.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class Silent : public QObject {
    Q_OBJECT
signals:
    void never();
};

// The figures of the program's retry pauses and the shortest of its limits.
const std::chrono::milliseconds kSpans[] = {300ms, 500ms, 120ms};

} // namespace

TEST(TimingTest, APauseNeverEndsBeforeItsFigure)
{
    for (const auto span : kSpans) {
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer clock;
            clock.start();
            testsupport::await(timing::sleep(span));
            EXPECT_GE(clock.nsecsElapsed(), std::chrono::nanoseconds(span).count()) << span.count() << " ms";
        }
    }
}

TEST(TimingTest, ALimitNeverPassesBeforeItsFigure)
{
    Silent silent;
    for (const auto span : kSpans) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(testsupport::await(timing::signalWithin(&silent, &Silent::never, span)));
        EXPECT_GE(clock.nsecsElapsed(), std::chrono::nanoseconds(span).count()) << span.count() << " ms";
    }
}

TEST(TimingTest, ASignalBeforeTheLimitEndsTheWaitAtOnce)
{
    Silent silent;
    QTimer::singleShot(10, &silent, [&silent] { emit silent.never(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(testsupport::await(timing::signalWithin(&silent, &Silent::never, 5s)));
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(TimingTest, TheScaleShortensEveryWait)
{
    timing::setScale(0.01);
    EXPECT_EQ(timing::scaled(3000ms), 30ms);
    QElapsedTimer clock;
    clock.start();
    testsupport::await(timing::sleep(10s));
    EXPECT_LT(clock.elapsed(), 5000);
    timing::setScale(1.0);
    EXPECT_EQ(timing::scaled(3000ms), 3000ms);
}

#include "timing_test.moc"
