// Reconnect against the simulated print service: close and reopen, the retry rules, drops,
// sharing a running reconnect, and reconnects that finish after their device left.
#include "core/tool/command/custom_instruction.h"
#include "core/tool/device/reconnect.h"

#include "core/tool/localization.h"

#include "device_fixture.h"

#include <gtest/gtest.h>

namespace {

using devicetest::DeviceTest;
using testsupport::await;

// Runs reconnects of simulated devices and checks what they leave behind: the result for each
// device, the app's id lists and printer id map, the count events, the toasts and the requests the
// service received. Most tests open and tick their devices first, then bend the service with a
// script rule, an unplugged device or a changed list, and await one of the reconnect functions.
// LateReconnect stops the open midway so that the app's lists can change while a reconnect is
// running. The request records are cleared after the first opens, so the counts belong to the
// reconnect alone.
class Reconnect : public DeviceTest {
protected:
    void threeDevices()
    {
        // usbDevice adds the row as well as building the spec, so the rows stand in the order 1,
        // 2, 3. connectAll then adds the specs to the simulator, opens every row and clears the
        // request records.
        connectAll({usbDevice("a", 1), usbDevice("b", 2), usbDevice("c", 3)});
        before = HttpApi::printerIdMap;
    }
    // The printer ids from the first opening, to show that a reconnect brings a new one.
    QMap<qint64, QString> before;
};

TEST_F(Reconnect, ClosesAndReopensEverySelectedDevice)
{
    threeDevices();
    const QList<connectResult> results = await(reconnect::reconnect());
    ASSERT_EQ(results.size(), 3);
    for (const auto &r : results)
        EXPECT_TRUE(r.success) << r.id;
    // A cycle that succeeds at once sends one close, one open and one SetDelayTime to each device.
    for (const char *id : {"a", "b", "c"}) {
        EXPECT_EQ(requestsTo("PrinterClose", id), 1) << id;
        EXPECT_EQ(requestsTo("PrinterOpen", id), 1) << id;
        EXPECT_EQ(requestsTo("SetDelayTime", id), 1) << id;
    }
    // The new printer ids are the ones the service holds open now.
    for (const auto &[deviceId, simId] : std::vector<std::pair<qint64, std::string>>{{1, "a"}, {2, "b"}, {3, "c"}})
        EXPECT_EQ(HttpApi::printerIdMap.value(deviceId).toStdString(), sim.printerId(simId).value_or("?"));
    EXPECT_EQ(HttpApi::batchIdsList, (QList<qint64>{1, 2, 3}));
    // One event for the whole run, carrying the number of devices, not one event per device.
    EXPECT_EQ(deliveredCounts(), QList<int>{3});
}

// An unplugged device ends its retries at the first answer: three opens in all, one per device. It
// then leaves both lists and the id map, but its failed result is still returned.
TEST_F(Reconnect, AnUnpluggedDeviceIsTriedOnceAndDropped)
{
    threeDevices();
    sim.setPresent("b", false);
    const QList<connectResult> results = await(reconnect::reconnect());
    EXPECT_EQ(sim.requests("PrinterOpen").size(), 3u) << "one open for the device that answers -372";
    ASSERT_EQ(results.size(), 3);
    for (const auto &r : results)
        EXPECT_EQ(r.success, r.id != 2);
    EXPECT_EQ(HttpApi::batchIdsList, (QList<qint64>{1, 3}));
    EXPECT_EQ(HttpApi::connectIdsList, (QList<qint64>{1, 3}));
    EXPECT_FALSE(HttpApi::printerIdMap.contains(2));
    EXPECT_EQ(ToastService::toasts(), QStringList{translate("printerDis", {{"name", "printer b"}})});
    EXPECT_EQ(deliveredCounts(), QList<int>{2});
}

TEST_F(Reconnect, ADeviceThatNeverOpensIsDroppedAfterThreeTries)
{
    threeDevices();
    // Without a times limit the rule refuses every open of device "c", so its hits equal the
    // number of tries. This code is retried up to three times, unlike the answer for an unplugged
    // device.
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "PrinterOpen";
    refuse.deviceId = "c";
    refuse.code = zuno_sim::code::openFail;
    const int rule = sim.addRule(refuse);
    // Puts an overlay up beforehand, as a page that is writing would, to see that dropping the
    // device takes it down.
    ToastService::showLoading("writing");
    const QList<connectResult> results = await(reconnect::reconnect());
    EXPECT_EQ(sim.ruleHits(rule), 3);
    EXPECT_EQ(HttpApi::batchIdsList, (QList<qint64>{1, 2}));
    EXPECT_FALSE(ToastService::loadingShown()) << "the page's overlay is closed with the drop";
    EXPECT_EQ(results.size(), 3);
}

TEST_F(Reconnect, AnOpenReplyWithoutPrinterIdCountsAsAFailedOpen)
{
    threeDevices();
    zuno_sim::ScriptRule noId;
    noId.funcname = "PrinterOpen";
    noId.deviceId = "a";
    // The open is not refused here; only the printer id is taken out of the reply. Without an id
    // the device cannot be addressed, so the open is tried three times and the device dropped.
    noId.merge = nlohmann::json{{"printerid", nullptr}};
    const int rule = sim.addRule(noId);
    const QList<connectResult> results = await(reconnect::reconnect());
    EXPECT_EQ(sim.ruleHits(rule), 3);
    EXPECT_EQ(HttpApi::batchIdsList, (QList<qint64>{2, 3}));
    ASSERT_EQ(results.size(), 3);
}

TEST_F(Reconnect, AlreadyOpenIsSuccessAndTakesTheServicesId)
{
    threeDevices();
    zuno_sim::ScriptRule already;
    already.funcname = "PrinterOpen";
    already.deviceId = "a";
    // Only the code is replaced, so the reply keeps the id of the handle the simulator has just
    // opened. That id must end up in the map in place of the old one.
    already.merge = nlohmann::json{{"code", zuno_sim::code::alreadyOpen}};
    sim.addRule(already);
    const QList<connectResult> results = await(reconnect::reconnect());
    for (const auto &r : results)
        EXPECT_TRUE(r.success) << r.id;
    EXPECT_EQ(HttpApi::printerIdMap.value(1).toStdString(), sim.printerId("a").value_or("?"));
    EXPECT_NE(HttpApi::printerIdMap.value(1), before.value(1));
}

// With no printer id there is nothing to close, and no open is tried either. The device fails with
// a fixed message but stays ticked, whereas a device whose opens fail is dropped.
TEST_F(Reconnect, ADeviceWithoutPrinterIdIsNotSentAnything)
{
    threeDevices();
    HttpApi::printerIdMap.remove(2);
    const QList<connectResult> results = await(reconnect::reconnect());
    EXPECT_EQ(requestsTo("PrinterClose", "b") + requestsTo("PrinterOpen", "b"), 0);
    // Without this flag the checks in the loop would pass unnoticed if device 2 had no result at
    // all.
    bool found = false;
    for (const auto &r : results) {
        if (r.id == 2) {
            found = true;
            EXPECT_FALSE(r.success);
            EXPECT_EQ(r.message.toStdString(), reconnect::noPrinterIdMessage);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(HttpApi::batchIdsList, (QList<qint64>{1, 2, 3})) << "it stays selected";
}

TEST_F(Reconnect, AnEmptySelectionSendsNothing)
{
    // No device was added, so the run has nothing to do; it still returns an empty list and
    // reports a count of 0.
    EXPECT_TRUE(await(reconnect::reconnect()).isEmpty());
    EXPECT_EQ(sim.requestCount(), 0u);
    EXPECT_EQ(deliveredCounts(), QList<int>{0});
}

TEST_F(Reconnect, ADeviceWithoutARowFailsWithoutTouchingTheService)
{
    threeDevices();
    // The device stays ticked and keeps its printer id; only the row needed to open it is gone.
    // The close is held back too, since the device could not be opened again afterwards.
    HttpApi::printerAllList.removeAt(0); // row of device 1
    const QList<connectResult> results = await(reconnect::reconnect());
    EXPECT_EQ(requestsTo("PrinterClose", "a") + requestsTo("PrinterOpen", "a"), 0);
    ASSERT_EQ(results.size(), 3);
    for (const auto &r : results)
        EXPECT_EQ(r.success, r.id != 1);
}

TEST_F(Reconnect, Reconnect1LeavesSerialDevicesAlone)
{
    zuno_sim::DeviceSpec serial;
    serial.id = "serial";
    serial.interface = zuno_sim::Interface::Serial;
    serial.portName = "COM4";
    serial.baudRate = 9600;
    serial.model = "QL-203";
    orm::TbDevice serialRow;
    serialRow.id = 7;
    serialRow.name = "serial printer";
    serialRow.model = "QL-203";
    // Interface 1 marks the row as serial, and this is what reconnect1 passes over. The port and
    // baud rate repeat those of the simulated device, because connect opens it from the row.
    serialRow.interface = 1;
    serialRow.serialNumber = "COM4";
    serialRow.baudRate = 9600;
    serialRow.parityCheck = "n";
    serialRow.stopBit = "1";
    addRow(serialRow);

    zuno_sim::DeviceSpec net;
    net.id = "net";
    net.interface = zuno_sim::Interface::Net;
    net.kind = "pos";
    net.ip = "192.168.1.80";
    net.port = 9100;
    net.model = "QR-80";
    orm::TbDevice netRow;
    netRow.id = 8;
    netRow.name = "network printer";
    netRow.model = "QR-80";
    netRow.interface = 2;
    netRow.ip = "192.168.1.80";
    netRow.port = "9100";
    addRow(netRow);
    connectAll({serial, net});

    const QList<connectResult> results = await(reconnect::reconnect1());
    // The serial device gets no result, not a failed one. The count of 2 below still includes it,
    // as it stays connected.
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].id, 8);
    EXPECT_TRUE(results[0].success);
    EXPECT_EQ(requestsTo("PrinterClose", "serial") + requestsTo("PrinterOpen", "serial"), 0);
    EXPECT_EQ(requestsTo("PrinterOpen", "net"), 1);
    EXPECT_EQ(deliveredCounts(), QList<int>{2});
}

TEST_F(Reconnect, CustomizeConnectWaitsForARestartingDevice)
{
    // After "reset_printer" the device refuses six opens while it restarts, then comes back.
    zuno_sim::DeviceSpec spec = usbDevice("a", 1);
    // Six refused opens and a seventh that succeeds stay within the ten that customizeConnect
    // allows.
    spec.restartOpenAttempts = 6;
    spec.restartTime = std::chrono::minutes(1);
    connectAll({spec});
    const auto reset = await(promise::getWriteData(HttpApi::printerIdMap.value(1), custom_instruction::doCommand("reset_printer")));
    ASSERT_TRUE(reset && (*reset)["code"] == 0);
    ASSERT_TRUE(sim.restarting("a"));
    // Removes the opening and the reset command from the records, so that the seven opens counted
    // below are the reconnect's own.
    sim.clearRecords();
    // The counter only grows, so the overlays of this run are the difference: 7 opens are 1 first
    // attempt and 6 further ones, each with an overlay.
    const int overlaysBefore = ToastService::loadingOpenCount();

    const QList<connectResult> results = await(reconnect::customizeConnect());
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].success) << "a refused open does not stop the caller's retry rule";
    EXPECT_EQ(sim.requests("PrinterOpen").size(), 7u);
    EXPECT_EQ(ToastService::loadingOpenCount() - overlaysBefore, 6) << "the overlay shows for every further attempt";
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(ToastService::toasts().first(), translate("ReconnectAfterRestarts"));
    EXPECT_EQ(HttpApi::printerIdMap.value(1).toStdString(), sim.printerId("a").value_or("?"));
}

// The limit here is ten opens, against three in reconnect(). After the last one the device is
// dropped from the selection and the overlay is closed.
TEST_F(Reconnect, CustomizeConnectGivesUpAfterTenOpens)
{
    connectAll({usbDevice("a", 1)});
    zuno_sim::ScriptRule gone;
    gone.funcname = "PrinterOpen";
    gone.code = zuno_sim::code::usbNotFound;
    const int rule = sim.addRule(gone);
    const QList<connectResult> results = await(reconnect::customizeConnect());
    EXPECT_EQ(sim.ruleHits(rule), 10);
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].success);
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(Reconnect, TwoCallsForOneDeviceShareOneCycle)
{
    connectAll({usbDevice("a", 1)});
    std::optional<connectResult> first, second;
    // The lambdas need names that outlive the coroutines: the captured references live in the
    // lambda object, and a temporary one would be gone when the coroutine resumes.
    auto one = [&]() -> QCoro::Task<void> { first = co_await reconnect::reconnectTask(1); };
    auto two = [&]() -> QCoro::Task<void> { second = co_await reconnect::reconnectTask(1); };
    // The first task runs until it has to wait, so its reconnect is already under way when the
    // second call for the same device comes in and joins it.
    auto a = one();
    auto b = two();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first && second; }));
    EXPECT_EQ(requestsTo("PrinterClose", "a"), 1);
    EXPECT_EQ(requestsTo("PrinterOpen", "a"), 1);
    EXPECT_TRUE(first->success);
    EXPECT_TRUE(second->success);
    EXPECT_FALSE(first->message.isEmpty());
    EXPECT_EQ(first->message, second->message);
    // The entry must be gone once the cycle ends, or the next call would be given the old result
    // instead of opening the device again. The records are not cleared, hence 2 opens below.
    EXPECT_TRUE(reconnect::ongoingReconnects().isEmpty());
    // A later call starts a new cycle.
    await(reconnect::reconnectTask(1));
    EXPECT_EQ(requestsTo("PrinterOpen", "a"), 2);
}

// The open is held at the service while the operator logs out (or unticks and closes the device).
class LateReconnect : public DeviceTest {
protected:
    void hold()
    {
        // The device must be open before the rule is added; otherwise the held rule would catch
        // this first open and connect would wait for a reply that nobody releases.
        connectAll({usbDevice("a", 1)});
        zuno_sim::ScriptRule held;
        held.funcname = "PrinterOpen";
        held.hold = true;
        rule = sim.addRule(held);
    }
    // Id of the held rule, valid once hold() has run; the tests use it to see the open arrive and
    // to let it go.
    int rule = 0;
};

TEST_F(LateReconnect, AfterLogoutTheDeviceIsNotPutBackAndItsNewHandleIsClosed)
{
    hold();
    std::optional<connectResult> result;
    auto body = [&]() -> QCoro::Task<void> { result = co_await reconnect::reconnectTask(1); };
    auto running = body();
    // One hit means that the open has reached the service and is waiting there. Changing the lists
    // only now places the logout between the request and its reply.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.ruleHits(rule) == 1; }));
    HttpApi::clearConnections(); // logout
    sim.release(rule);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(HttpApi::printerIdMap.isEmpty());
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
    // The service did open the device after the release, but the app has no place left for its id;
    // the reconnect must close it, or the handle would stay open unused.
    EXPECT_FALSE(sim.printerId("a").has_value()) << "the handle opened for nobody is closed";
}

TEST_F(LateReconnect, ADeviceUntickedButStillConnectedKeepsItsNewHandle)
{
    hold();
    std::optional<connectResult> result;
    auto body = [&]() -> QCoro::Task<void> { result = co_await reconnect::reconnectTask(1); };
    auto running = body();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.ruleHits(rule) == 1; }));
    // Only the tick is removed; the device stays in connectIdsList. That is the difference from
    // the logout: the new id is stored and the result is a success, but the tick is not set again.
    HttpApi::batchIdsList.removeAll(1); // unticked in the device list, still open
    sim.release(rule);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->success);
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty()) << "not selected again";
    EXPECT_EQ(HttpApi::printerIdMap.value(1).toStdString(), sim.printerId("a").value_or("?"));
}

} // namespace
