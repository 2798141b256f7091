// Connecting and disconnecting from the device list: the open and commit of each device, the
// checks before a connect, the result dialog, the one-key USB connect and the double tap.
#include "device_list_fixture.h"

#include "core/tool/error_code.h"
#include "core/tool/spawn.h"
#include "devices/device_list/device_connect.h"
#include "devices/draggable_tab_bar.h"

#include <QLabel>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

using devicestest::DeviceListTest;
using testsupport::await;

// Tests of the page's connect and disconnect actions against the simulated service. The usual
// pattern is to read finishedActions(), press a button and pass the old count to finished(), which
// waits until the counter has passed it and the application is idle. The count has to be read
// before the press, or an action that ends quickly could be missed.
class Connect : public DeviceListTest {
protected:
    // Builds a rule for one service function and lets edit fill in the rest before it is
    // registered. A null simId leaves the device open, so the rule is not tied to one printer. The
    // returned number is what sim.release() needs for held replies.
    int rule(const char *funcname, const char *simId, std::function<void(zuno_sim::ScriptRule &)> edit)
    {
        zuno_sim::ScriptRule r;
        r.funcname = funcname;
        if (simId)
            r.deviceId = simId;
        edit(r);
        return sim.addRule(r);
    }
    // Works on its own copy; used where the order in which devices finish connecting does not
    // matter.
    QList<qint64> sorted(QList<qint64> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(Connect, TickedDevicesAreOpenedCommittedAndStampedWithoutADialog)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}, {"c", "QL-203"}});
    // Differs from the default of a in the second byte, so the two connected devices must end with
    // different status texts.
    sim.setStatus("b", {0xff, 0x7f, 0xff, 0xff, 0xff});
    open();
    // Taken before the connect, in whole seconds like the stored time, so the stamp may be equal
    // to it but not smaller.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    connectTicked({rows[0].id, rows[1].id});

    EXPECT_EQ(sorted(HttpApi::connectIdsList), (QList<qint64>{rows[0].id, rows[1].id}));
    EXPECT_EQ(sorted(HttpApi::batchIdsList), (QList<qint64>{rows[0].id, rows[1].id}));
    EXPECT_EQ(HttpApi::printerIdMap.value(rows[0].id).toStdString(), *sim.printerId("a"));
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(rows[0].id), "connected");
    // The translated text ends with a comma, while the stored status is cut before it, so the
    // comma is added back for the comparison.
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(rows[1].id) + ",", t("labelWillEnd"));
    // A device is listed here only while its open is under way; an entry left behind would mean an
    // open that was neither committed nor given up.
    EXPECT_TRUE(HttpApi::pendingPrinterIdMap.isEmpty());
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_TRUE(dialogs().isEmpty()) << "a connect where every device answers shows nothing";
    EXPECT_EQ(sim.requests("SetDelayTime").size(), 2u);
    EXPECT_EQ(deliveredCounts().last(), 2);

    for (const orm::TbDevice &row : storedDevices()) {
        // c was never ticked, so it must keep its empty time stamp; only a and b go on to the
        // checks below.
        if (row.id == rows[2].id) {
            EXPECT_FALSE(row.updateTime.has_value());
            continue;
        }
        ASSERT_TRUE(row.updateTime.has_value());
        EXPECT_GE(*row.updateTime, before);
        // The simulated version ends with the device's id: the serial number ending in "a" must
        // have received "3.1.a". This shows that each version was stored in its own row.
        EXPECT_EQ(row.version, QString::fromStdString("3.1." + std::string(row.sn->endsWith("a") ? "a" : "b")));
    }
    // The list reloaded: the connected rows come first and show their status.
    EXPECT_EQ(table()->deviceItem(0)->status, 1);
    // The unconnected c has moved behind the two connected rows.
    EXPECT_EQ(table()->deviceItem(2)->deviceRecord.id, rows[2].id);
    EXPECT_EQ(page->countLabel()->text(), t("connectedPrinterCount") + ": 2");
}

TEST_F(Connect, ChecksBeforeConnectingStopWithAToast)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-300"}, {"c", "QL-203"}});
    open();
    struct Step {
        QList<qint64> ticks;
        const char *toast;
    };
    // Nothing is ticked yet, so the first press must end in the request to select a device.
    int before = page->finishedActions();
    page->connectButton()->click();
    finished(before);
    EXPECT_EQ(ToastService::toasts().last(), t("selectDevice"));

    tick(rows[0].id);
    tick(rows[1].id);
    before = page->finishedActions();
    page->connectButton()->click();
    finished(before);
    EXPECT_EQ(ToastService::toasts().last(), t("selectSameModel"));
    // Devices of two models are refused before anything is sent to the service.
    EXPECT_TRUE(sim.requests("PrinterOpen").empty());

    tick(rows[1].id); // untick the QL-300
    // Ticks nothing more and only presses the button, with a still ticked from above.
    connectTicked({});
    ASSERT_EQ(HttpApi::connectIdsList, QList<qint64>{rows[0].id});
    // a is still ticked and now connected, so pressing again leaves nothing to connect.
    before = page->finishedActions();
    page->connectButton()->click();
    finished(before);
    EXPECT_EQ(ToastService::toasts().last(), t("allConnected"));
    EXPECT_FALSE(ToastService::loadingShown());

    // b is a QL-300 while a QL-203 is connected. The call goes past the ticks, so this checks the
    // comparison with the devices already connected, not the one among ticked devices.
    page->_connectDeviceByIds({rows[1].id});
    // Here the counter is read after the call, so the wait depends on the action ending later,
    // from the event loop.
    before = page->finishedActions();
    finished(before);
    EXPECT_EQ(ToastService::toasts().last(), t("connectSame"));
    // Counted over the whole test: only the connect of a reached the service.
    EXPECT_EQ(sim.requests("PrinterOpen").size(), 1u);
}

TEST_F(Connect, OnlyTheLastPressWithinTheDebounceRuns)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    tick(rows[0].id);
    const int before = page->finishedActions();
    // The three clicks follow each other without the event loop running in between, so they all
    // fall within one debounce span.
    page->connectButton()->click();
    page->connectButton()->click();
    page->connectButton()->click();
    finished(before);
    // A span of time on purpose: the debounced clicks must NOT start a second connect.
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    // finished() is content with any count above the old one, so the exact number is checked only
    // after the extra time has passed.
    EXPECT_EQ(page->finishedActions(), before + 1);
    EXPECT_EQ(sim.requests("PrinterOpen").size(), 1u);
}

// A ticked id without a row of the account (deleted meanwhile) is named in the result dialog
// and left out; the other devices are connected.
TEST_F(Connect, AnIdWithoutARowIsReportedAndTheOthersConnect)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    // Far above the only stored id, so no row can match it.
    const qint64 gone = rows[0].id + 1000;
    const int before = page->finishedActions();
    // The unknown id comes first, so the test also shows that the run goes on after it.
    page->_connectDeviceByIds({gone, rows[0].id});
    finished(before);
    EXPECT_EQ(HttpApi::connectIdsList, QList<qint64>{rows[0].id});
    const auto items = dialogItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].message, t("deviceNotFound") + " (id " + QString::number(gone) + ")");
}

// A device whose open is still waiting for the print service is not opened a second time by
// a double tap or another press; it ends connected once.
TEST_F(Connect, ADeviceWhoseOpenRunsIsNotOpenedAgain)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    // Only the first open is held. A wrongly sent second open would be answered at once and show
    // up in the request count at the end.
    const int hold = rule("PrinterOpen", nullptr, [](zuno_sim::ScriptRule &r) {
        r.hold = true;
        r.times = 1;
    });
    // Releases the reply on every way out, including a failed ASSERT; TearDown waits for the
    // application to be idle and would otherwise wait on a held request.
    const auto released = qScopeGuard([&] { sim.release(hold); });
    tick(rows[0].id);
    const int before = page->finishedActions();
    page->connectButton()->click();
    // The first open has to be at the service before the double tap, or the test would only
    // exercise the debounce.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sim.requests("PrinterOpen").empty(); }));

    // A double tap on the device's name, as the mouse gives it.
    QWidget *viewport = table()->view()->viewport();
    const QPoint at = table()->cellRect(rowIndex(rows[0].id), device_list::GroupAbleDataTable::nameColumn).center();
    click(viewport, at);
    // Qt reports the second press of a double click as this event, after a normal press and
    // release.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    // The first open is held, so nothing here waits for the page to be idle.
    EXPECT_TRUE(testsupport::waitUntil([&] { return page->finishedActions() == before + 1; }))
        << "the double tap ended at once";
    // The second further attempt, this time by a direct call; it too must end while the first open
    // is still held.
    page->_connectDeviceByIds({rows[0].id});
    EXPECT_TRUE(testsupport::waitUntil([&] { return page->finishedActions() == before + 2; }));

    sim.release(hold);
    // Two actions have ended already, so the third one awaited here is the connect that was held.
    finished(before + 2);
    EXPECT_EQ(sim.requests("PrinterOpen").size(), 1u);
    EXPECT_EQ(HttpApi::connectIdsList, QList<qint64>{rows[0].id});
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{rows[0].id});
}

TEST_F(Connect, OpenOutcomesEndAsMessagesOfOneResultDialog)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}, {"c", "QL-203"}});
    // Listing the serial number of c in this file is what brings up its firmware notice; the other
    // entry matches none of the three devices.
    programDir.write("config/snList.txt", "OTHER\nSN-c\n");
    // Device a is open at the service already: its open answers 715 with that printer id.
    const promise::Reply earlier = await(promise::printerOpen(rows[0].toJson()));
    // a must really be open at the service before the page tries, or the 715 answer would not
    // occur.
    ASSERT_TRUE(earlier && (*earlier)["code"] == 0);
    open();
    // Taken away after the page has loaded, so b can still be ticked but its open fails with -372.
    sim.setPresent("b", false);
    connectTicked({rows[0].id, rows[1].id, rows[2].id});

    const auto items = dialogItems();
    // Three devices but two messages: the 715 answer of a counts as success and adds none.
    ASSERT_EQ(items.size(), 2) << "the refused open and the firmware notice";
    QStringList labels;
    // Joined as label=message so that the checks do not depend on the order in which the opens
    // end.
    for (const InfoItem &item : items)
        labels.append(item.label + "=" + item.message);
    EXPECT_TRUE(labels.contains("printer b=" + error_text::errorCode(-372))) << labels.join("; ").toStdString();
    EXPECT_TRUE(labels.contains("printer c=" + t("noFirmwareUpdate"))) << labels.join("; ").toStdString();
    EXPECT_TRUE(HttpApi::connectIdsList.contains(rows[2].id)) << "the notice does not stop the connect";
    EXPECT_FALSE(HttpApi::connectIdsList.contains(rows[1].id));
    EXPECT_EQ(HttpApi::connectIdsList.size(), 2);
    EXPECT_TRUE(HttpApi::connectIdsList.contains(rows[0].id)) << "715 (already open) commits like 0";
    EXPECT_EQ(HttpApi::printerIdMap.value(rows[0].id).toStdString(), *sim.printerId("a"));
    int alreadyOpen = 0;
    for (const auto &r : sim.requests("PrinterOpen"))
        alreadyOpen += r.code == 715;
    // Confirms that the page's own open of a got 715, so the success above really came from that
    // branch.
    EXPECT_EQ(alreadyOpen, 1);

    closeDialogs();
    // The list is shared by all actions; messages left in it would turn up again in the next
    // result dialog.
    EXPECT_TRUE(device_list::dialogTextList.isEmpty()) << "closing the dialog empties the messages";
}

TEST_F(Connect, AServiceThatDoesNotAnswerLeavesTheDeviceUnconnected)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    tick(rows[0].id);
    // Stopped only after the tick, so the page loads normally and just the connect meets the
    // silent service.
    sim.stop();
    const int before = page->finishedActions();
    page->connectButton()->click();
    finished(before);
    const auto items = dialogItems();
    ASSERT_EQ(items.size(), 1);
    // The message concerns the service as a whole, so it carries no device name.
    EXPECT_EQ(items[0].label, "");
    EXPECT_EQ(items[0].message, t("openService"));
    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(Connect, AnAcceptedOpenWithoutAPrinterIdIsAFailure)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    // Forces the success code on the open; the reply then carries no printer id, which must be
    // treated as a failure in spite of the code.
    rule("PrinterOpen", "a", [](zuno_sim::ScriptRule &r) { r.code = 0; });
    connectTicked({rows[0].id});
    const auto items = dialogItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].label, "");
    EXPECT_TRUE(items[0].message.contains("printer id")) << items[0].message.toStdString();
    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::printerIdMap.isEmpty());
    // Neither the committed nor the pending map may keep an entry for a printer that has no id.
    EXPECT_TRUE(HttpApi::pendingPrinterIdMap.isEmpty());
}

TEST_F(Connect, AFailedStatusReadStillConnects)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    // The connect reads the version with the same function before the status, so skip lets that
    // first read pass and only the status read fails with 5.
    rule("WriteAndReadData_Value_Key", "a", [](zuno_sim::ScriptRule &r) { r.code = 5; r.skip = 1; });
    connectTicked({rows[0].id});
    EXPECT_TRUE(HttpApi::connectIdsList.contains(rows[0].id));
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(rows[0].id), "");
    // The toast is two translated texts joined: what was being read and that it failed.
    EXPECT_TRUE(ToastService::toasts().contains(t("readStatus") + t("readFileFail")));
    // With no status text to show, the row falls back to the plain connected text.
    EXPECT_EQ(table()->cellText(0, 0), t("connected")) << "shown as connected";
}

TEST_F(Connect, StatusBytesThatCannotBeReadDoNotLeaveThePrinterOpenUnknown)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    rule("WriteAndReadData_Value_Key", "a", [](zuno_sim::ScriptRule &r) {
        r.skip = 1; // the version read answers normally
        // The first byte is not hexadecimal, so the read succeeds but its text cannot be decoded.
        r.merge = nlohmann::json{{"data", "zz ff ff ff ff"}};
    });
    connectTicked({rows[0].id});
    EXPECT_TRUE(HttpApi::connectIdsList.contains(rows[0].id)) << "the device answered; it is connected";
    // The printer id has to be kept, since without it the open printer could not be closed later.
    EXPECT_EQ(HttpApi::printerIdMap.value(rows[0].id).toStdString(), *sim.printerId("a"));
}

TEST_F(Connect, DeletingADeviceWhileItOpensGivesTheOpenUp)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    // Holds the first read after the open, which leaves the device between the two stages: the
    // service has opened the printer, but the page has not committed it.
    const int hold = rule("WriteAndReadData_Value_Key", "a", [](zuno_sim::ScriptRule &r) {
        r.delay = std::chrono::milliseconds(100000); // held until released
        r.times = 1;
    });
    tick(rows[0].id);
    const int before = page->finishedActions();
    page->connectButton()->click();
    // The pending entry shows that the open was answered; deleting earlier would test a different
    // moment.
    ASSERT_TRUE(testsupport::waitUntil([&] { return HttpApi::pendingPrinterIdMap.contains(rows[0].id); }));

    // Spawned, not awaited, because the deletion has to run while the connect is still waiting for
    // its read.
    spawn(page->_delPrinter());
    // The row must be gone before the read is released, so that the connect finds out about the
    // deletion when it goes on.
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedDevices().isEmpty(); }, std::chrono::seconds(20)));
    sim.release(hold);
    finished(before);

    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_FALSE(HttpApi::printerIdMap.contains(rows[0].id));
    EXPECT_TRUE(HttpApi::pendingPrinterIdMap.isEmpty());
    // With the row deleted nothing else would close this printer, so the connect has to do it
    // itself.
    EXPECT_EQ(openAtService(), 0) << "the given-up open closed its printer again";
}

TEST_F(Connect, DisconnectClosesTheTickedConnectedDevicesAndReportsEach)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}, {"c", "QL-203"}});
    open();
    connectTicked({rows[0].id, rows[1].id});
    // c is ticked but not connected; it must be passed over without a message, which is why two
    // items are expected below.
    tick(rows[2].id);
    // A marker text: finding it afterwards shows that disconnecting leaves the status map alone.
    HttpApi::printerIdStatusMap.insert(rows[0].id, "kept");
    rule("PrinterClose", "b", [](zuno_sim::ScriptRule &r) { r.code = 5; });

    const int before = page->finishedActions();
    page->disconnectButton()->click();
    finished(before);

    const auto items = dialogItems();
    ASSERT_EQ(items.size(), 2);
    QStringList texts;
    for (const InfoItem &item : items)
        texts.append(item.label + "=" + item.message);
    EXPECT_TRUE(texts.contains("printer a=" + t("closeSuccess")));
    // Any answer from the service, even the error 5, ends the connection on the page; only the
    // message differs.
    EXPECT_TRUE(texts.contains("printer b=" + error_text::errorCode(5))) << "an answered close removes the device";
    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::printerIdMap.isEmpty());
    EXPECT_EQ(HttpApi::printerIdStatusMap.value(rows[0].id), "kept");
    // The last announcement must carry the size after both devices have left the batch.
    EXPECT_EQ(deliveredCounts().last(), 0);
}

// A disconnect in which one close fails still tells the other pages the batch's new size: the
// devices closed before the failure have left it.
TEST_F(Connect, AFailedDisconnectStillAnnouncesTheNewBatchSize)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}});
    open();
    connectTicked({rows[0].id, rows[1].id});
    ASSERT_EQ(HttpApi::batchIdsList.size(), 2);
    HttpApi::printerIdMap.remove(rows[1].id); // its close cannot find the printer
    // Remembered so that the check below can demand a new announcement; the last count alone could
    // be an old one.
    const int announced = int(deliveredCounts().size());

    const int before = page->finishedActions();
    page->disconnectButton()->click();
    finished(before);

    // a was closed and left the batch, while b stays because its close failed.
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{rows[1].id});
    const QList<int> counts = deliveredCounts();
    ASSERT_GT(counts.size(), announced);
    EXPECT_EQ(counts.last(), 1);
}

TEST_F(Connect, DisconnectWithoutAnswerKeepsTheDeviceConnected)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    connectTicked({rows[0].id});
    // The devices are connected first, so only the close goes unanswered.
    sim.stop();
    const int before = page->finishedActions();
    page->disconnectButton()->click();
    finished(before);
    const auto items = dialogItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].message, t("openService"));
    // Unlike an error answer, silence does not show that the printer was closed, so the device
    // stays connected and can be disconnected again later.
    EXPECT_EQ(HttpApi::connectIdsList, QList<qint64>{rows[0].id});
}

TEST_F(Connect, DisconnectOfUnconnectedDevicesDoesNothingAndWithoutTicksAsksForOne)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    int before = page->finishedActions();
    page->disconnectButton()->click();
    finished(before);
    EXPECT_EQ(ToastService::toasts().last(), t("selectDevice"));

    tick(rows[0].id);
    // Drops the toast of the first press, so the empty list below speaks for the second press
    // alone.
    ToastService::clearRecord();
    before = page->finishedActions();
    page->disconnectButton()->click();
    finished(before);
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_TRUE(dialogs().isEmpty());
    // An unconnected device is passed over quietly: no toast, no dialog and no request.
    EXPECT_TRUE(sim.requests("PrinterClose").empty());
}

TEST_F(Connect, DoubleTapConnectsAnUnconnectedDeviceAndTogglesAConnectedOne)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}});
    open();
    int before = page->finishedActions();
    // Calls the table directly on the name cell, whose double tap both ticks and connects an
    // unconnected device.
    table()->doubleTap(rowIndex(rows[0].id), device_list::GroupAbleDataTable::nameColumn);
    finished(before);
    EXPECT_EQ(HttpApi::connectIdsList, QList<qint64>{rows[0].id});
    EXPECT_EQ(device_list::_selectedIds, QList<qint64>{rows[0].id}) << "ticked by the double tap";
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{rows[0].id});

    // Forgets the requests of the connect, so the zero below covers only the next double tap.
    sim.clearRecords();
    table()->doubleTap(rowIndex(rows[0].id), device_list::GroupAbleDataTable::modelColumn);
    // A span of time on purpose: nothing must be sent (a connect would come after its debounce).
    testsupport::pumpEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{rows[0].id}) << "another cell of a connected device does nothing";
    EXPECT_EQ(sim.requestCount(), 0u);

    table()->doubleTap(rowIndex(rows[0].id), device_list::GroupAbleDataTable::statusColumn);
    ASSERT_TRUE(testsupport::waitIdle());
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty()) << "the status cell of a connected device toggles its tick";
    // Unticking takes the device out of the batch but does not close it: the batch is the ticked
    // part of the connected devices.
    EXPECT_EQ(HttpApi::connectIdsList, QList<qint64>{rows[0].id});

    // The result tells whether a connect was made: false for a, which is connected although no
    // longer ticked, and true for b, which the call connects.
    EXPECT_FALSE(await(page->changeDevice(rows[0].id)));
    EXPECT_TRUE(await(page->changeDevice(rows[1].id)));
    EXPECT_TRUE(HttpApi::connectIdsList.contains(rows[1].id));
}

TEST_F(Connect, OneKeyAddsTheUsbPrintersToTheFirstUsbGroupAndConnectsThem)
{
    sim.addDevice(simUsb("a", "QL-203"));
    sim.addDevice(simUsb("b", "QL-203"));
    // b has a row before the one-key connect starts, so the run has to reuse that row and add only
    // a.
    const auto stored = storedUsb(simUsb("b", "QL-203"), "already there");
    open();
    // Starts from another tab, so the jump to the USB tab can be seen.
    page->selectTab(2);
    const int before = page->finishedActions();
    page->oneKeyButton()->click();
    // Checked before the event loop runs again, so the tab change cannot depend on an answer from
    // the service.
    EXPECT_EQ(page->selectedGroupIndex(), 0) << "the USB tab is chosen at once";

    ASSERT_TRUE(testsupport::waitUntil([&] { return HttpApi::connectIdsList.size() == 2; }, std::chrono::seconds(20)));
    // Passing before + 1 waits for two finished actions, because the one-key action and the
    // connect that it starts are counted separately.
    finished(before + 1);
    const auto rows = storedDevices();
    EXPECT_EQ(rows.size(), 2) << "the stored printer is not added twice";
    EXPECT_EQ(sorted(HttpApi::batchIdsList), sorted({rows[0].id, rows[1].id}));
    EXPECT_TRUE(device_list::_selectedIds.contains(stored.id));
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_EQ(openAtService(), 2);
}

TEST_F(Connect, OneKeyWithoutAUsbGroupAsksForOne)
{
    orm::TbGroupWhereInput usb;
    // Type 0 marks a USB group, so deleting by it leaves only groups of other kinds.
    usb.type = orm::intEquals(0);
    await(store()->tbGroup().deleteMany(usb));
    sim.addDevice(simUsb("a", "QL-203"));
    open();
    const int before = page->finishedActions();
    page->oneKeyButton()->click();
    finished(before);
    EXPECT_EQ(ToastService::toasts().last(), t("pleaseSetUsbGroup"));
    EXPECT_FALSE(ToastService::loadingShown());
    // Without a group to put it in, the printer found must not be stored.
    EXPECT_TRUE(storedDevices().isEmpty());
}

TEST_F(Connect, OneKeyShowsTheMessagesOfPrintersThatWereNotAdded)
{
    // A model the program has no configuration for, so the printer is found but not added.
    sim.addDevice(simUsb("a", "ZX-9"));
    open();
    const int before = page->finishedActions();
    page->oneKeyButton()->click();
    finished(before);
    const auto items = dialogItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].message, t("errorConfigModelText"));
    // No row was added, so there is nothing to connect and the dialog shows just the reason.
    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
}

TEST_F(Connect, DeviceIdsForSerialNumbersFollowGroupInterfaceAndModel)
{
    const auto a = storedUsb(simUsb("a", "QL-203"), "a");
    const auto b = storedUsb(simUsb("b", "QL-300"), "b");
    // Same serial number and model as a but in group 3, so only the group filter can keep it out
    // of the results.
    orm::TbDevice otherGroup;
    otherGroup.groupId = 3;
    otherGroup.name = "other group";
    otherGroup.model = "QL-203";
    otherGroup.sn = "SN-a";
    storeDevice(otherGroup);
    using addPrinterBySn::SnModel;
    // An empty model matches any model: "SN-b" is found although b is a QL-300.
    EXPECT_EQ(await(device_list::findDeviceIdsBySnList({{"SN-a", "QL-203"}, {"SN-b", ""}}, 1)),
              (QList<qint64>{a.id, b.id}));
    EXPECT_EQ(await(device_list::findDeviceIdsBySnList({{"SN-b", "QL-203"}}, 1)), QList<qint64>{})
        << "a model given with the SN must match";
    // An empty list must give no ids, not every device of the group.
    EXPECT_EQ(await(device_list::findDeviceIdsBySnList({}, 1)), QList<qint64>{});
    EXPECT_EQ(await(device_list::getFirstUsbGroupId()), 1);
}

} // namespace
