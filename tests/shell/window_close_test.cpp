// Closing the window against the simulated print service: every listed printer gets its close
// while the service keeps answering, however long that takes in all; a service that stops
// answering or fails ends the wait early, and the log names the printers left open.
#include "core/request/promise.h"
#include "core/router/app_shell.h"
#include "core/tool/device/printer_list.h"
#include "request/request_fixture.h"

#include <QElapsedTimer>

#include <set>

using namespace requesttest;

namespace {

class WindowCloseTest : public RequestTest {
protected:
    void SetUp() override
    {
        RequestTest::SetUp();
        // Long enough that a slow but answering service is not mistaken for a silent one.
        timing::setScale(0.25);
        programDir.copyAssets();
        AppView::setClosePrintersStep(&printer_list::getConnectPrinterList);
        for (const char *sn : {"SN-A", "SN-B", "SN-C"}) {
            zuno_sim::DeviceSpec spec;
            spec.id = sn;
            spec.interface = zuno_sim::Interface::Usb;
            spec.sn = sn;
            spec.model = "QL-200";
            sim.addDevice(spec);
            const auto opened = testsupport::await(
                promise::printerOpen(promise::Json{{"interface", 0}, {"sn", sn}}));
            ASSERT_TRUE(opened && promise::codeIsZero(*opened));
        }
        sim.clearRecords();
    }
    void TearDown() override
    {
        AppView::setClosePrintersStep({});
        RequestTest::TearDown();
    }

    // Closes the window; answers how long the handler took.
    qint64 closeWindow()
    {
        AppView view(QStringLiteral("-100"), nullptr);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(testsupport::await(view.onWindowClose()));
        return clock.elapsed();
    }

    const QString notClosedLine = QStringLiteral("Printers not closed at window close: ");
    // The answer wait of the handler, as these tests scale it.
    static qint64 answerWaitMs() { return timing::scaled(AppView::kAnswerWait).count(); }
};

} // namespace

TEST_F(WindowCloseTest, ASlowButAnsweringServiceClosesEveryPrinter)
{
    // Each close takes half the answer wait: the three together take far longer.
    zuno_sim::ScriptRule slow;
    slow.funcname = "PrinterClose";
    slow.delay = std::chrono::milliseconds(answerWaitMs() / 2);
    sim.addRule(slow);

    closeWindow();
    EXPECT_EQ(sim.requests("PrinterClose").size(), 3u);
    for (const char *sn : {"SN-A", "SN-B", "SN-C"})
        EXPECT_FALSE(sim.printerId(sn).has_value()) << sn;
    EXPECT_FALSE(logText().contains(notClosedLine));
}

TEST_F(WindowCloseTest, AServiceThatStopsAnsweringEndsTheWaitAndNamesTheOpenPrinters)
{
    const std::string second = *sim.printerId("SN-B");
    const std::string third = *sim.printerId("SN-C");
    zuno_sim::ScriptRule silent;
    silent.funcname = "PrinterClose";
    silent.skip = 1;
    silent.hold = true;
    const int rule = sim.addRule(silent);

    const qint64 took = closeWindow();
    const QString log = logText();
    // The abandoned close goes on in the background; let it end before the simulator does.
    sim.release(rule);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sim.printerId("SN-C").has_value(); }));

    EXPECT_GE(took, answerWaitMs());
    EXPECT_LT(took, 4 * answerWaitMs());
    const qsizetype at = log.indexOf(notClosedLine);
    ASSERT_GE(at, 0) << log.toStdString();
    const QString named = log.mid(at + notClosedLine.size()).section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_EQ(named.split(QStringLiteral(", ")), QStringList({QString::fromStdString(second), QString::fromStdString(third)}));
    EXPECT_TRUE(log.contains(QStringLiteral("The print service stopped answering")));
}

TEST_F(WindowCloseTest, AFailingServiceEndsTheCloseAtOnce)
{
    zuno_sim::ScriptRule drop;
    drop.funcname = "PrinterClose";
    drop.drop = true;
    sim.addRule(drop);

    const qint64 took = closeWindow();
    EXPECT_LT(took, 2 * answerWaitMs());
    // One request (with its HTTP attempts) for the first printer, none for the others.
    std::set<std::string> addressed;
    for (const auto &request : sim.requests("PrinterClose"))
        addressed.insert(request.printerId);
    EXPECT_EQ(addressed.size(), 1u);
    EXPECT_TRUE(logText().contains(notClosedLine)) << logText().toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("The print service stopped answering")));
}

TEST_F(WindowCloseTest, NoListMeansNothingWasClosedAndTheLogSaysSo)
{
    zuno_sim::ScriptRule down;
    down.funcname = "GetUseablePrinterList";
    down.drop = true;
    sim.addRule(down);

    closeWindow();
    EXPECT_TRUE(sim.requests("PrinterClose").empty());
    EXPECT_TRUE(logText().contains(QStringLiteral("The print service gave no list of open printers")));
}
