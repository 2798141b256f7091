// The loop-send panel: reading its fields, counting, stopping and failing.
#include "kit_fixture.h"

#include "core/tool/app_paths.h"
#include "core/tool/log_utils.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/loop_send_panel.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <stdexcept>

namespace {

// Covers the loop-send feature from its parsing rules up to a running series. The first two cases
// check how field texts become a plan and how a pause is cut up; the others drive a real panel
// with an injected send action. Each of those fills the fields, clicks the action button and,
// where a series runs, pumps the event loop until a condition holds, because sends and pauses are
// coroutines that need it. The fixture's `sends` counts sends begun, which is compared with the
// panel's own count of successes.
TEST(LoopSendPlanTest, ReadsCountAndInterval)
{
    struct Case {
        const char *count;
        const char *interval;
        int wantCount;
        int wantInterval;
        bool valid;
        bool raised;
    };
    // The rows sit on the edges of the rules. A count above one lifts an interval under 100 to
    // 100, so "2"/"99" is raised and "2"/"100" is not, while "1"/"0" keeps 0. Text that is no
    // number falls back to 1 and 0 and stays valid. Counts of 0 and -2 are kept as read but make
    // the plan invalid, and -2 leaves its interval of 50 unraised.
    const Case cases[] = {
        {"3", "0", 3, 100, true, true},     {"1", "0", 1, 0, true, false},   {"5", "1000", 5, 1000, true, false},
        {"0", "1000", 0, 1000, false, false}, {"-2", "50", -2, 50, false, false}, {"x", "abc", 1, 0, true, false},
        {"2", "99", 2, 100, true, true},    {"2", "100", 2, 100, true, false}, {" 4 ", "250", 4, 250, true, false},
    };
    for (const Case &c : cases) {
        const auto plan = loop_send::plan(QString::fromLatin1(c.count), QString::fromLatin1(c.interval));
        EXPECT_EQ(plan.count, c.wantCount) << c.count << "/" << c.interval;
        EXPECT_EQ(plan.interval, c.wantInterval) << c.count << "/" << c.interval;
        EXPECT_EQ(plan.valid, c.valid) << c.count << "/" << c.interval;
        EXPECT_EQ(plan.intervalRaised, c.raised) << c.count << "/" << c.interval;
    }
}

TEST(LoopSendPlanTest, WaitsTheIntervalInSlicesOfAtMost100)
{
    // 250 gives two full slices and the remainder 50. An exact multiple such as 100 must not add
    // an empty slice at the end.
    EXPECT_EQ(loop_send::waitSlices(250), (QList<int>{100, 100, 50}));
    EXPECT_EQ(loop_send::waitSlices(100), (QList<int>{100}));
    EXPECT_EQ(loop_send::waitSlices(0), QList<int>{});
    EXPECT_EQ(loop_send::waitSlices(1000).size(), 10);
}

class LoopSendTest : public KitTest {
protected:
    // A send action answering the given results in turn (true once they run out).
    LoopSendPanel::SendAction answers(QList<bool> results)
    {
        // The list is captured by value, so a caller may pass a temporary.
        return [this, results]() -> QCoro::Task<bool> {
            // The number is taken before the first suspension, so each send keeps its own place in
            // the list: with {true, false, true, true} the send numbered 1 fails, and a fifth send
            // would be past the end and succeed.
            const int call = sends++;
            co_await timing::sleep(std::chrono::milliseconds(1));
            co_return call < results.size() ? results.at(call) : true;
        };
    }
    void start(LoopSendPanel &panel, const QString &count, const QString &interval)
    {
        panel.countField()->setText(count);
        panel.intervalField()->setText(interval);
        panel.show();
        // The click is delivered synchronously, so the field texts must be in place before it, and
        // callers can check `sending()` as soon as this returns.
        QTest::mouseClick(panel.actionButton(), Qt::LeftButton);
    }
    int sends = 0;
};

TEST_F(LoopSendTest, CountsTheSuccessesOfASeries)
{
    LoopSendPanel panel(QStringLiteral("Cut"), answers({true, false, true, true}), window());
    bool finished = false;
    QObject::connect(&panel, &LoopSendPanel::seriesFinished, [&] { finished = true; });
    EXPECT_EQ(panel.intervalField()->text(), QStringLiteral("1000"));
    EXPECT_EQ(panel.countField()->text(), QStringLiteral("1"));
    start(panel, QStringLiteral("4"), QStringLiteral("0"));
    EXPECT_TRUE(panel.sending());
    EXPECT_EQ(panel.actionButton()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(panel.countField()->isReadOnly()) << "fields are locked while sending";
    EXPECT_EQ(panel.intervalField()->text(), QStringLiteral("100")) << "more than one send: at least 100 ms";
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
    EXPECT_EQ(sends, 4);
    EXPECT_EQ(panel.successCount(), 3);
    EXPECT_FALSE(panel.sending());
    EXPECT_EQ(panel.actionButton()->text(), QStringLiteral("Send"));
    EXPECT_EQ(panel.successText(), QStringLiteral("Successful sends: 3"));
    EXPECT_FALSE(panel.resetIcon()->isHidden()) << "the reset icon is offered between series";
    // Calls the reset handler directly instead of clicking the icon; a count of zero hides the
    // icon again.
    panel._resetCount();
    EXPECT_EQ(panel.successCount(), 0);
    EXPECT_TRUE(panel.resetIcon()->isHidden());
}

TEST_F(LoopSendTest, OneSendKeepsTheIntervalField)
{
    LoopSendPanel panel(QStringLiteral("Cut"), answers({true}), window());
    bool finished = false;
    QObject::connect(&panel, &LoopSendPanel::seriesFinished, [&] { finished = true; });
    start(panel, QStringLiteral("1"), QStringLiteral("0"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(panel.intervalField()->text(), QStringLiteral("0"));
}

TEST_F(LoopSendTest, ACountThatIsNotPositiveSendsNothing)
{
    for (const char *count : {"0", "-2"}) {
        // The toast record is shared by both rounds. Without clearing it, the toast for "0" would
        // end the wait for "-2" at once and the list would hold two entries.
        ToastService::clearRecord();
        LoopSendPanel panel(QStringLiteral("Cut"), answers({}), window());
        start(panel, QString::fromLatin1(count), QStringLiteral("1000"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !ToastService::toasts().isEmpty(); })) << count;
        EXPECT_EQ(ToastService::toasts(), QStringList{QStringLiteral("Invalid parameters")}) << count;
        EXPECT_FALSE(panel.sending()) << count;
        EXPECT_FALSE(panel.countField()->isReadOnly()) << count;
    }
    EXPECT_EQ(sends, 0);
}

TEST_F(LoopSendTest, StopDuringAWaitEndsTheSeriesAfterTheSendsSoFar)
{
    // At the fixture's scale of 0.01 this wait would last about 10 ms, less than the 30 ms pumped
    // below, and a third send could start before the stop.
    timing::setScale(1.0); // the stop arrives during a real wait of one second
    LoopSendPanel panel(QStringLiteral("Cut"), answers({}), window());
    bool finished = false;
    QObject::connect(&panel, &LoopSendPanel::seriesFinished, [&] { finished = true; });
    start(panel, QStringLiteral("5"), QStringLiteral("1000"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sends == 2; }));
    testsupport::pumpEvents(std::chrono::milliseconds(30)); // the second wait has begun
    QTest::mouseClick(panel.actionButton(), Qt::LeftButton); // "stop"
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(panel.successCount(), 2);
}

TEST_F(LoopSendTest, ASendInProgressCompletesAndCountsAfterStop)
{
    // The action has to exist before the panel it stops, so it reaches the panel through a pointer
    // that must be set before `start`.
    LoopSendPanel *panelPtr = nullptr;
    LoopSendPanel panel(QStringLiteral("Cut"), [&]() -> QCoro::Task<bool> {
        ++sends;
        // Stopping before the first suspension puts the stop inside send one of three; its true
        // result must still be counted.
        panelPtr->_stopSend(); // stop pressed while this send runs
        co_await timing::sleep(std::chrono::milliseconds(5));
        co_return true;
    }, window());
    panelPtr = &panel;
    bool finished = false;
    QObject::connect(&panel, &LoopSendPanel::seriesFinished, [&] { finished = true; });
    start(panel, QStringLiteral("3"), QStringLiteral("100"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(panel.successCount(), 1);
}

TEST_F(LoopSendTest, AFailingSendEndsTheSeriesAndIsLogged)
{
    LogUtils::init();
    LoopSendPanel panel(QStringLiteral("Cut"), [&]() -> QCoro::Task<bool> {
        // The first send succeeds and the second throws inside the coroutine, so the error reaches
        // the panel when it awaits the task. The series must still emit `seriesFinished`, or the
        // wait below would time out.
        if (++sends == 2)
            throw std::runtime_error("printer gone");
        co_return true;
    }, window());
    bool finished = false;
    QObject::connect(&panel, &LoopSendPanel::seriesFinished, [&] { finished = true; });
    start(panel, QStringLiteral("5"), QStringLiteral("100"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(panel.successCount(), 1) << "the sends counted so far stay";
    QFile log(LogUtils::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("LoopSendPanel loop send error: printer gone")));
}

TEST_F(LoopSendTest, APanelThatGoesAwayStopsItsSeries)
{
    QPointer<LoopSendPanel> panel = new LoopSendPanel(QStringLiteral("Cut"), answers({}), window());
    start(*panel, QStringLiteral("50"), QStringLiteral("100"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sends >= 1; }));
    delete panel.data();
    const int atDeletion = sends;
    // With pauses cut to a hundredth, 100 ms leaves room for many more of the 50 sends, so a
    // series that outlived its panel would exceed the limit.
    testsupport::pumpEvents(std::chrono::milliseconds(100));
    EXPECT_LE(sends, atDeletion + 1) << "at most the send already running completes";
}

TEST_F(LoopSendTest, ANewSeriesStartsItsCountAtZero)
{
    LoopSendPanel panel(QStringLiteral("Cut"), answers({true, true, false}), window());
    int finished = 0;
    QObject::connect(&panel, &LoopSendPanel::seriesFinished, [&] { ++finished; });
    start(panel, QStringLiteral("2"), QStringLiteral("100"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(panel.successCount(), 2);
    // Answers are numbered across both series, so this single send gets the third one, false. The
    // count must drop from 2 to 0 at the start, before that answer arrives.
    start(panel, QStringLiteral("1"), QStringLiteral("100"));
    EXPECT_EQ(panel.successCount(), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished == 2; }));
    EXPECT_EQ(panel.successCount(), 0) << "the third answer was false";
}

} // namespace
