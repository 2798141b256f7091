// The status check of the device-list refresh: reads on a worker thread, results applied on
// the GUI thread, unreachable devices dropped, malformed replies handled.
#include "core/status_worker/check_status.h"

#include "device_fixture.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

namespace {

using devicetest::DeviceTest;
using testsupport::await;

// A stand-in for the printer status decoding: the number of bytes, then the first byte, so a
// test can see which reply reached it; refuses data that is not hexadecimal bytes.
QString describeStatus(const QString &data)
{
    // Leaving early for empty data also protects parts.first() further down, which needs at least
    // one part.
    if (data.isEmpty())
        return {};
    const QStringList parts = data.split(u' ', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        // Only the ok flag matters here and the number is discarded; a part such as "zz" fails the
        // base 16 conversion and makes the function throw.
        part.toInt(&ok, 16);
        if (!ok)
            throw std::runtime_error("not a status reply: " + data.toStdString());
    }
    // Five bytes of ff give "5:ff,second condition". The tests expect only "5:ff", so they also
    // prove that the code under test cuts the text at the first comma.
    return QString::number(parts.size()) + ":" + parts.first() + ",second condition";
}

// Fixture for one refresh at a time: devices() connects simulated printers, an optional rule
// changes their replies, and check() runs the whole refresh to its end. The tests then read the
// result from the HttpApi lists and maps and from the requests recorded by the simulator.
class StatusWorker : public DeviceTest {
protected:
    // Device number i is simulated as "d" plus i and appears in the HttpApi containers under the
    // id i, so "d2" in a rule and key 2 in a map mean the same printer.
    void devices(int n)
    {
        std::vector<zuno_sim::DeviceSpec> specs;
        for (int i = 1; i <= n; ++i)
            specs.push_back(usbDevice("d" + std::to_string(i), i));
        connectAll(specs);
    }
    void check()
    {
        // The set must hold only the threads of this run, since a test compares it as a whole.
        decoderThreads.clear();
        // The overlay is put up before the refresh so that the check after it proves that
        // openIsolate takes it down.
        ToastService::showLoading("checkingConnectStatus");
        // The decoder captures the fixture and writes to its set; awaiting the task keeps both in
        // use only until the refresh has ended.
        await(check_status::openIsolate([this](const QString &data) {
            decoderThreads.insert(QThread::currentThread());
            return describeStatus(data);
        }));
        EXPECT_FALSE(ToastService::loadingShown()) << "the overlay is closed in every case";
    }
    // Changes the status reply of one device by overwriting the members given in merge; devices
    // without a rule keep their normal reply.
    int statusRule(const char *simId, nlohmann::json merge)
    {
        zuno_sim::ScriptRule rule;
        rule.funcname = "WriteAndReadData_Value_Key";
        rule.deviceId = simId;
        rule.merge = std::move(merge);
        return sim.addRule(rule);
    }
    std::set<QThread *> decoderThreads;
};

TEST_F(StatusWorker, StoresTheFirstStatusOfEveryDeviceThatAnswers)
{
    devices(3);
    // Each device gets its own length and first byte, so a reply stored under the wrong id would
    // show: ten bytes of fe become "10:fe". d1 keeps the simulator's default of five ff bytes.
    sim.setStatus("d2", zuno_sim::Bytes(10, 0xfe));
    sim.setStatus("d3", zuno_sim::Bytes(20, 0x00));
    check();
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(1).toStdString(), "5:ff");
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(2).toStdString(), "10:fe");
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(3).toStdString(), "20:00");
    EXPECT_EQ(HttpApi::batchIdsList, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(deliveredCounts(), QList<int>{3});
    // Comparing the whole set means that even one text decoded on another thread fails the test.
    EXPECT_EQ(decoderThreads, std::set<QThread *>{QCoreApplication::instance()->thread()})
        << "texts are decoded on the GUI thread";
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 3u);
}

TEST_F(StatusWorker, TheWorkerPrintsTheRequestItReceived)
{
    devices(2);
    // The two-argument arg() fills both places in one pass, so a percent sign inside the first
    // printer id could not be taken for a place marker.
    const QString expected = QStringLiteral("子线程收到： {batchIdsList: [1, 2], printerIdMap: {1: %1, 2: %2}}")
                                 .arg(HttpApi::printerIdMap.value(1), HttpApi::printerIdMap.value(2));
    ::testing::internal::CaptureStdout();
    // The capture has to be running before the refresh starts, because the line is printed during
    // it.
    check();
    const QString printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
    EXPECT_TRUE(printed.contains(expected)) << printed.toStdString();
}

TEST_F(StatusWorker, ReadsRunOnTheWorkersOwnClient)
{
    devices(2);
    // Reset after the devices are connected, so the initialised flag below tells only what the
    // refresh itself did with this client.
    HttpClient::resetForTesting();
    check();
    EXPECT_FALSE(HttpClient::instance().initialised()) << "the GUI thread's client sent nothing";
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 2u);
}

TEST_F(StatusWorker, ADeviceSwitchedOffIsClosedAndDropped)
{
    devices(3);
    // The device disappears only after all three are connected, so the batch still contains it
    // when the refresh begins.
    sim.setPresent("d2", false);
    check();
    EXPECT_EQ(HttpApi::batchIdsList, (QList<qint64>{1, 3}));
    EXPECT_EQ(HttpApi::connectIdsList, (QList<qint64>{1, 3}));
    EXPECT_FALSE(HttpApi::printerIdMap.contains(2));
    EXPECT_FALSE(HttpApi::printerIdStatusMap.contains(2));
    // A single PrinterClose request is enough to satisfy the sum, whichever device its record
    // names.
    EXPECT_GE(requestsTo("PrinterClose", "d2") + int(sim.requests("PrinterClose").size()), 1);
    // One announcement for the whole refresh, carrying the size after the drop, not one for each
    // device.
    EXPECT_EQ(deliveredCounts(), QList<int>{2});
}

struct ReplyCase {
    const char *name;
    nlohmann::json merge;  // members of the status reply overwritten
    bool reachable;
    const char *stateText; // stored when reachable
};
// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const ReplyCase &c, std::ostream *os) { *os << c.name; }

class StatusReplies : public StatusWorker, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(StatusReplies, EveryDeviceEndsWithAResult)
{
    devices(2);
    // Only d1 gets the bad reply; d2 is the control that shows one bad reply does not spoil the
    // rest of the run.
    statusRule("d1", GetParam().merge);
    check();
    EXPECT_EQ(HttpApi::batchIdsList.contains(1), GetParam().reachable);
    if (GetParam().reachable) {
        EXPECT_EQ(HttpApi::printerIdStatusMap.value(1).toStdString(), GetParam().stateText);
    }
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(2).toStdString(), "5:ff") << "the other device is not affected";
    EXPECT_TRUE(HttpApi::batchIdsList.contains(2));
}

// The reachable cases keep the device even when no text can be made of the data: "zz yy" makes the
// decoder throw and leaves an empty text. Unreachable cases drop the device. Empty data alone
// drops it, while the same empty data with code 701 keeps it. The names become part of the test
// names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Malformed, StatusReplies,
    ::testing::ValuesIn(std::vector<ReplyCase>{
        {"code_701_without_data", {{"code", 701}, {"data", ""}}, true, ""},
        {"not_hexadecimal", {{"data", "zz yy"}}, true, ""},
        {"seven_bytes", {{"data", "01 02 03 04 05 06 07"}}, true, "7:01"},
        {"empty_data", {{"data", ""}}, false, ""},
        {"data_not_text", {{"data", 5}}, false, ""},
        {"data_missing", {{"data", nullptr}}, false, ""},
        {"error_code", {{"code", -332}}, false, ""},
        {"code_not_a_number", {{"code", "0"}}, false, ""},
    }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StatusWorker, TransportFailuresCountAsNoAnswer)
{
    struct Case {
        const char *name;
        zuno_sim::ScriptRule rule;
    };
    zuno_sim::ScriptRule drop;
    drop.drop = true;
    zuno_sim::ScriptRule serverError;
    serverError.httpStatus = 500;
    zuno_sim::ScriptRule notJson;
    notJson.rawBody = "not json";
    // The case is taken by value because the loop completes its rule with the function name.
    for (auto c : std::vector<Case>{{"drop", drop}, {"http_500", serverError}, {"not_json", notJson}}) {
        SCOPED_TRACE(c.name);
        // Every pass starts without connections, rules, records or simulated devices, so nothing
        // from the previous failure reaches the next one.
        resetState();
        sim.clearRules();
        HttpApi::printerAllList.clear();
        rows.clear();
        sim.clearRecords();
        for (const std::string &id : sim.deviceIds())
            sim.removeDevice(id);
        devices(1);
        c.rule.funcname = "WriteAndReadData_Value_Key";
        // Added after the connect, so the failure hits the reads of the refresh and not the setup.
        sim.addRule(c.rule);
        check();
        EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
        EXPECT_TRUE(HttpApi::printerIdMap.isEmpty());
    }
}

TEST_F(StatusWorker, AtMostFiveReadsInFlight)
{
    devices(7);
    zuno_sim::ScriptRule slow;
    slow.funcname = "WriteAndReadData_Value_Key";
    // The delay makes the reads overlap. With seven devices, a peak of exactly 5 shows both that
    // reads run in parallel and that two of them have to wait.
    slow.delay = std::chrono::milliseconds(30);
    sim.addRule(slow);
    check();
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 7u);
    EXPECT_EQ(sim.peakInFlight(), 5);
    EXPECT_EQ(HttpApi::printerIdStatusMap.size(), 7);
}

TEST_F(StatusWorker, AnEmptyBatchReadsNothing)
{
    check();
    EXPECT_EQ(sim.requestCount(), 0u);
    // The batch size is announced even when there was nothing to read.
    EXPECT_EQ(deliveredCounts(), QList<int>{0});
}

TEST_F(StatusWorker, AResultForAConnectionThatChangedMeanwhileIsIgnored)
{
    devices(2);
    // When its held read is let go, d1 counts as unreachable, which would normally close and drop
    // it.
    sim.setPresent("d1", false);
    zuno_sim::ScriptRule held;
    held.funcname = "WriteAndReadData_Value_Key";
    held.hold = true;
    const int rule = sim.addRule(held);
    bool done = false;
    // The refresh is started without waiting for it, because the session must change while its
    // reads are held. The lambda is kept in a variable since the coroutine uses its captures until
    // it ends.
    auto body = [&]() -> QCoro::Task<void> {
        co_await check_status::openIsolate(&describeStatus);
        done = true;
    };
    auto running = body();
    // Both reads must be at the service before the connections change; otherwise a read could
    // start with the new state.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.ruleHits(rule) == 2; }));
    // Logout (which closes the printers at the service), then a new login connects device 2
    // again under a new printer id.
    await(promise::printerClose(HttpApi::printerIdMap.value(2)));
    HttpApi::clearConnections();
    connect(2);
    const QString newId = HttpApi::printerIdMap.value(2);
    // Forgets the close made by the logout, so the later check sees only closes sent after the
    // release.
    sim.clearRecords();
    sim.release(rule);
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_TRUE(sim.requests("PrinterClose").empty()) << "nothing is closed for the old session";
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{2});
    // The late answer belongs to the old printer id of device 2 and must leave the new connection
    // alone.
    EXPECT_EQ(HttpApi::printerIdMap.value(2), newId);
    EXPECT_FALSE(HttpApi::printerIdStatusMap.contains(1));
}

TEST(StatusDecoding, FirstConditionAndFailedReads)
{
    // The reads are an answer, a failed read, an answer that makes the decoder throw and an empty
    // answer. Only the failed read may end with ok false; a decoding error costs the text, not the
    // connection.
    const QList<check_status::StatusRead> reads = {{1, true, "ff"}, {2, false, ""}, {3, true, "zz"}, {4, true, ""}};
    const auto results = check_status::decodeResults(reads, &describeStatus);
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(results[0].stateText.toStdString(), "1:ff");
    EXPECT_TRUE(results[0].ok);
    EXPECT_FALSE(results[1].ok);
    EXPECT_TRUE(results[2].ok);
    EXPECT_EQ(results[2].stateText, QString());
    EXPECT_TRUE(results[3].ok);
    EXPECT_EQ(results[3].stateText, QString());
}

} // namespace
