// The progress rows of a download: their polls, end states, restart and the load step of screen
// and Bluetooth files, against simulated devices whose progress is scripted.
#include "update_fixture.h"

#include "core/tool/timing.h"

#include "core/tool/error_code.h"
#include "system_setting/advanced_set/advanced_set_bloc.h"

namespace {

using namespace updatetest;

// The operation log opened by the tests is closed before the program's statics go.
class CloseOperationLog : public ::testing::Environment {
public:
    // GoogleTest tears environments down after the last test, while main is still running. Waiting
    // for close() matters because nothing would process its completion afterwards.
    void TearDown() override { testsupport::await(GlobalDB::instance().close()); }
};
// The initializer is what registers the environment, early enough for the test run to see it.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto *const closeOperationLog = ::testing::AddGlobalTestEnvironment(new CloseOperationLog);

class ProgressTest : public UpdateTest {
protected:
    // One selected device with the given progress steps; a test of several cases gives each
    // case a device of its own.
    void oneDevice(std::vector<zuno_sim::ProgressStep> steps, const std::string &simId = "a", qint64 id = 1)
    {
        // Clears what an earlier case of the same test left behind; seen() and history.last()
        // would otherwise answer from the previous device's rows.
        resetState();
        rows.clear();
        history.clear();
        auto spec = usbDevice(simId, id);
        // The script has to be in the spec before connectAll() hands it over.
        spec.progress = std::move(steps);
        connectAll({spec});
    }

    // Starts a download and records every state of the first progress row.
    void start(AdvancedSetBloc &bloc, const QString &type, const QString &method)
    {
        // Connected before the download starts, so early states are recorded too. Passing the bloc
        // as context ends the connection when the bloc is destroyed; history belongs to the
        // fixture and outlives it.
        QObject::connect(&bloc, &AdvancedSetBloc::stateChanged, &bloc, [this, &bloc] {
            // The list becomes empty when the dialog is closed, and first() on an empty list is
            // not allowed.
            if (!bloc.state().progressList.isEmpty())
                history.append(bloc.state().progressList.first());
        });
        // A failed ASSERT in this helper leaves only the helper, not the test that called it.
        testsupport::await(bloc.fileDownLoad(sourceFile("file.bin"), type, method));
        ASSERT_EQ(bloc.state().progressList.size(), 1) << "the progress dialog opened";
    }

    // Gives false when the polls do not stop within the wait, so callers assert on the result
    // before they read the final state.
    static bool waitForPolls(const AdvancedSetBloc &bloc)
    {
        return testsupport::waitUntil([&] { return bloc.runningPolls() == 0; });
    }

    // Whether the history holds a row with this progress and finished flag.
    bool seen(double progress, bool finished) const
    {
        // Exact comparison of doubles works here because the scripted percentages are whole
        // numbers.
        for (const ProgressFile &row : history)
            if (row.progress == progress && row.finished == finished)
                return true;
        return false;
    }

    QList<ProgressFile> history;
};

TEST_F(ProgressTest, RowFollowsTheDeviceUntilItReportsDone)
{
    // Both 702 and -7102 count as still running, so a negative code alone does not end a row. The
    // third step has the full value with a running code; the row may finish only at the fourth,
    // where code 0 and 100 come together.
    oneDevice({{702, "35"}, {-7102, "60"}, {702, "100"}, {0, "100"}});
    setModel(updateBlock(printerBlock(1)));
    AdvancedSetBloc bloc;
    start(bloc, "firmware", "bin");
    EXPECT_EQ(bloc.state().progressList[0].statusText, translate("downloading"));
    ASSERT_TRUE(waitForPolls(bloc));

    EXPECT_TRUE(seen(35, false));
    EXPECT_TRUE(seen(60, false));
    EXPECT_TRUE(seen(100, false)) << "100 with a running code keeps the row running";
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(history.last().progress, 100);
    EXPECT_TRUE(history.last().finished);
    EXPECT_EQ(ToastService::toasts().count(translate("downSuccess")), 1);
    EXPECT_EQ(sim.actions("a"), std::vector<std::string>{}) << "isRestart is false";
}

TEST_F(ProgressTest, ErrorCodesAndMissingRepliesEndTheRow)
{
    struct Case {
        const char *name;
        std::vector<zuno_sim::ProgressStep> steps;
        bool serviceFails; // GetProcess answers a non-zero code
        QString toast;
    };
    // Three ways to fail: an error code after a normal step, code 0 with 99 instead of 100, and a
    // service that refuses the request. The first two show the text of their code, the last the
    // general failure text.
    const std::vector<Case> cases = {
        {"device error", {{702, "20"}, {-1005, "20"}}, false, error_text::errorCode(-1005)},
        {"code 0 with another value", {{0, "99"}}, false, error_text::errorCode(0)},
        {"no reply", {}, true, translate("downFailed")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToastService::clearRecord();
        // Script rules stay in the simulator until cleared, so a refusal added for one case would
        // also hit the next.
        sim.clearRules();
        ++n;
        // The counter gives each case a new simulator id and device id: d1 with 1, d2 with 2 and
        // so on.
        oneDevice(c.steps, "d" + std::to_string(n), n);
        if (c.serviceFails) {
            zuno_sim::ScriptRule refuse;
            refuse.funcname = "GetProcess";
            refuse.code = 601;
            sim.addRule(refuse);
        }
        AdvancedSetBloc bloc;
        start(bloc, "font", "bin");
        ASSERT_TRUE(waitForPolls(bloc));
        EXPECT_TRUE(ToastService::toasts().contains(c.toast)) << ToastService::toasts().join(" | ").toStdString();
        EXPECT_FALSE(toasted("downSuccess"));
        EXPECT_TRUE(history.last().finished);
        EXPECT_TRUE(history.last().statusText.startsWith(translate("downFailed") + ": "))
            << "the row says it failed, and why: " << history.last().statusText.toStdString();
        if (c.serviceFails) {
            // The log entry is waited for rather than read once, since it need not be there at the
            // moment the polls stop.
            EXPECT_TRUE(testsupport::waitUntil([] { return operationLog().contains(translate("downFailed")); }));
        }
        // A poll sent just before the row ended may still be on its way to the service.
        ASSERT_TRUE(testsupport::waitIdle());
        // Counted after the service is idle, so a late arrival is not mistaken for a new poll in
        // the comparison below.
        const std::size_t polls = sim.requests("GetProcess").size();
        // A span of time on purpose: no poll must follow.
        testsupport::pumpEvents(std::chrono::milliseconds(60));
        EXPECT_EQ(sim.requests("GetProcess").size(), polls) << "the row's timer stopped";
    }
}

TEST_F(ProgressTest, ARowThatNeverEndsFailsAtItsTimeLimitWithOneRequestInFlight)
{
    // The scale is set before the bloc starts its download, so the row's limit and ticks are both
    // shortened.
    timing::setScale(0.0005); // the five-minute limit becomes 150 ms, a tick 1 ms
    // The script has no step that ends the row, which leaves the time limit as the way out.
    oneDevice({{702, "30"}});
    // Each answer takes many ticks: a row still asks once at a time.
    zuno_sim::ScriptRule slow;
    slow.funcname = "GetProcess";
    // At 20 ms an answer, 150 ms has room for about 8 requests. The bound of 20 below leaves slack
    // for a slow machine, yet a request on each 1 ms tick would go far beyond it.
    slow.delay = std::chrono::milliseconds(20);
    sim.addRule(slow);
    AdvancedSetBloc bloc;
    start(bloc, "font", "bin");
    ASSERT_TRUE(waitForPolls(bloc));
    const ProgressFile row = bloc.state().progressList.first();
    EXPECT_TRUE(row.finished);
    EXPECT_EQ(row.statusText, translate("downFailed") + ": " + translate("downTimedOut"));
    EXPECT_TRUE(toasted("downFailed"));
    // One request per 20 ms answer within 150 ms, not one per 1 ms tick.
    EXPECT_LE(sim.requests("GetProcess").size(), 20u);
}

TEST_F(ProgressTest, ASlowServiceGetsOneRequestOfARowAtATimeAndOneFinalReplyActedOn)
{
    // The very first answer is already final. If several requests were under way together, each
    // would bring a final reply and the success message could appear more than once.
    oneDevice({{0, "100"}});
    setModel(updateBlock(printerBlock(1)));
    // Each progress answer takes several tick intervals; the row waits for it.
    zuno_sim::ScriptRule slow;
    slow.funcname = "GetProcess";
    slow.delay = std::chrono::milliseconds(60);
    sim.addRule(slow);
    AdvancedSetBloc bloc;
    start(bloc, "font", "bin");
    ASSERT_TRUE(waitForPolls(bloc));
    ASSERT_TRUE(testsupport::waitUntil([&] { return ToastService::toasts().contains(translate("downSuccess")); }));
    EXPECT_EQ(sim.peakInFlight(), 1) << "one progress request of the row at a time";
    EXPECT_EQ(ToastService::toasts().count(translate("downSuccess")), 1);
}

TEST_F(ProgressTest, FinishedFirmwareOrFontRestartsThePrinterWhenConfigured)
{
    struct Case {
        const char *name;
        const char *type;
        const char *method;
        bool printerRestart;
        Json fileParam;
        bool restarts;
    };
    const Json fontRestart = {{"FontParam", {{"IsEnable", true}, {"isRestart", true}}}};
    const Json fontNoRestart = {{"FontParam", {{"IsEnable", true}}}};
    // The font rows set the printer's flag opposite to the font's, so they show which of the two
    // is read: firmware follows the printer block, font follows FontParam. The Wi-Fi row has both
    // flags on and still must not restart.
    const std::vector<Case> cases = {
        {"firmware with isRestart", "firmware", "bin", true, Json(), true},
        {"firmware without", "firmware", "bin", false, Json(), false},
        {"font with isRestart", "font", "bin", false, fontRestart, true},
        {"font without", "font", "bin", true, fontNoRestart, false},
        {"font with FileParam empty", "font", "bin", true, Json::object(), false},
        {"wifi never", "wifi firmware", "bin", true, fontRestart, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // A device of its own per case starts with no restarts counted, so the check for more than
        // 0 cannot be met by an earlier case.
        const std::string simId = "d" + std::to_string(n);
        oneDevice({{0, "100"}}, simId, n);
        Json printer = printerBlock(1);
        printer["isRestart"] = c.printerRestart;
        setModel(updateBlock(printer), c.fileParam);
        AdvancedSetBloc bloc;
        start(bloc, c.type, c.method);
        ASSERT_TRUE(waitForPolls(bloc));
        // An expected restart may take up to 5 s, but the wait ends as soon as it happens. When
        // none is expected the full time is spent, so it is kept to 100 ms.
        const bool restarted = testsupport::waitUntil([&] { return sim.counters(simId).restarts > 0; },
                                                      std::chrono::milliseconds(c.restarts ? 5000 : 100));
        EXPECT_EQ(restarted, c.restarts);
    }
}

TEST_F(ProgressTest, ScreenAndBluetoothFilesAreLoadedAfterTheirDownload)
{
    oneDevice({{0, "100"}});
    Json update = updateBlock(printerBlock(1));
    // Two methods are configured, one for each step, and both go out raised by one: 12 is sent as
    // 13 with the download and 13 as 14 with the load. The missing pre_method and bin_param fall
    // back to 10 and "file".
    update["BluetoothUpdateParam"] = {{"IsEnable", true}, {"download_method", 12}, {"download_method2", 13}};
    setModel(update);
    AdvancedSetBloc bloc;
    start(bloc, "bt firmware", "diy");
    // Waits for the load step's own message first, because the second request follows the finished
    // download.
    ASSERT_TRUE(testsupport::waitUntil([&] { return toasted("btFirmwareLoadSuccess"); }));
    ASSERT_TRUE(waitForPolls(bloc));

    const auto sent = downloads("a");
    // The order matters below: the first request carries the file, the second asks for the load
    // and has no path.
    ASSERT_EQ(sent.size(), 2u);
    const Json download = Json::parse(sent[0].params);
    EXPECT_EQ(download["type"], "firmware");
    EXPECT_EQ(download["method"], "diy");
    EXPECT_EQ(download["pre_method"], 10);
    EXPECT_EQ(download["download_method"], 13);
    EXPECT_EQ(download["bin_param"], "file");
    EXPECT_EQ(download["desc"], "USB");
    const Json load = Json::parse(sent[1].params);
    EXPECT_FALSE(load.contains("path"));
    EXPECT_EQ(load["type"], "firmware");
    EXPECT_EQ(load["method"], "diy");
    EXPECT_EQ(load["download_method"], 14);
    EXPECT_EQ(load["desc"], "USB");

    EXPECT_TRUE(toasted("btFirmwareLoadingTip"));
    EXPECT_FALSE(toasted("downSuccess")) << "the load step reports instead";
    bool loadingShown = false;
    // The loading text is replaced once the step ends, so it is looked for in the recorded states
    // and not in the final row.
    for (const ProgressFile &row : history)
        loadingShown = loadingShown || row.statusText == translate("loading");
    EXPECT_TRUE(loadingShown);
    EXPECT_EQ(bloc.state().progressList[0].type, "bt firmware") << "the row keeps the kind text";
    EXPECT_TRUE(bloc.state().progressList[0].finished);
}

TEST_F(ProgressTest, ALoadStepWithoutItsMethodReportsDownFailed)
{
    oneDevice({{0, "100"}});
    Json update = updateBlock(printerBlock(1));
    // download_method is present but download_method2 is not. The file itself can be sent and
    // finishes, and the failure then comes from the load step, before a second request goes out.
    update["ScreenFirmwareUpdateParam"] = {{"IsEnable", true}, {"download_method", 10}};
    setModel(update);
    AdvancedSetBloc bloc;
    start(bloc, "screen FirmWare", "diy");
    ASSERT_TRUE(testsupport::waitUntil([&] { return toasted("downFailed"); }));
    EXPECT_EQ(downloads("a").size(), 1u);
    EXPECT_EQ(bloc.runningPolls(), 0);
}

TEST_F(ProgressTest, ClosingTheDialogLeavesThePollsAndTheirOutcome)
{
    // Three running steps come before the final one, so the dialog is closed while the row is
    // still being polled.
    oneDevice({{702, "10"}, {702, "20"}, {702, "30"}, {0, "100"}});
    Json printer = printerBlock(1);
    printer["isRestart"] = true;
    setModel(updateBlock(printer));
    AdvancedSetBloc bloc;
    start(bloc, "firmware", "bin");
    // The generation is read at the moment of the call, so the request to close refers to the
    // dialog that is open now.
    bloc.closeProgressDialog(bloc.dialogGeneration());
    EXPECT_TRUE(bloc.state().progressList.isEmpty());
    ASSERT_TRUE(waitForPolls(bloc));
    EXPECT_TRUE(bloc.state().progressList.isEmpty()) << "a closed dialog's rows are not put back";
    EXPECT_TRUE(toasted("downSuccess"));
    // Closing the dialog must not cancel the configured restart, and it must happen exactly once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return sim.counters("a").restarts == 1; }));
}

TEST_F(ProgressTest, CloudDescriptorsGoToTheDevicesWithThatSerialNumber)
{
    auto a = usbDevice("a", 1);
    auto b = usbDevice("b", 2);
    connectAll({a, b});
    setModel(updateBlock(printerBlock(2)));
    AdvancedSetBloc bloc;
    // Calls the bloc directly because start() insists on a single row and two devices are
    // connected here. The map is keyed by serial number and names just the first device, so the
    // second one must get an empty description.
    testsupport::await(
        bloc.fileDownLoad(sourceFile("fw.bin"), "firmware", "dfu-standard", {{"SN-a", "vid=0x1234,pid=0x5678"}}));
    ASSERT_EQ(downloads("a").size(), 1u);
    ASSERT_EQ(downloads("b").size(), 1u);
    EXPECT_EQ(Json::parse(downloads("a")[0].params)["desc"], "USB,vid=0x1234,pid=0x5678");
    EXPECT_EQ(Json::parse(downloads("b")[0].params)["desc"], "");
    // The log line must appear once, for the device whose serial number matched.
    EXPECT_EQ(countLines("_fileDownLoad: printer id=1, sn=SN-a -> vidPid=vid=0x1234,pid=0x5678"), 1);
}

} // namespace
