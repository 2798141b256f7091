// Adding the print service's USB devices by serial number into a group of the real store.
#include "devices/add_by_sn/add_printer_by_sn.h"

#include "core/tool/error_code.h"

#include "devices_fixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

using addPrinterBySn::InfoItemShowModelType;
using addPrinterBySn::SnModel;
using devicestest::DevicesTest;
using testsupport::await;

// Runs addPrinterBySnAndUsb against a simulated print service, a real SQLite store and a fake
// cloud, then compares the returned messages, sns and snModels with the rows stored and the
// printers left open. A test first shapes the simulator with devices, bare list entries or rules
// that alter a reply, then calls run(), which blocks up to 30 seconds for the result. Devices,
// rules, rows and recorded requests outlive a run, so a second run() in the same test starts from
// what the first left behind unless the test removes it.
class AddBySn : public DevicesTest {
protected:
    // An empty name or model stands for a form where nothing was typed or picked, so tests pass
    // them only when that input matters.
    AddPrinterInfo usbInfo(qint64 groupId = 1, const QString &name = {}, const QString &model = {})
    {
        AddPrinterInfo info;
        info.groupId = groupId;
        info.name = name;
        info.model = model;
        return info;
    }
    InfoItemShowModelType run(bool showModelType, AddPrinterInfo info)
    {
        return await(addPrinterBySn::addPrinterBySnAndUsb(showModelType, info), std::chrono::seconds(30));
    }
    // Counts over all recorded requests, so call sim.clearRecords() beforehand when only the
    // latest run is of interest.
    int modelReads(const std::string &simId) const
    {
        // The model read asks key 4 first (a getkey command).
        int n = 0;
        // The condition is added as 0 or 1: a request counts only if it went to this device and
        // its body holds the getkey bytes, which leaves out other reads through the same function.
        for (const auto &r : sim.requests("WriteAndReadData_Value_Key"))
            n += r.deviceId == simId && r.body.find("67 65 74 6b 65 79") != std::string::npos;
        return n;
    }
};

TEST_F(AddBySn, StoresEveryListedDeviceUnderItsListNameAndClosesItAgain)
{
    sim.addDevice(simUsb("a", "QL-203"));
    sim.addDevice(simUsb("b", "QL-300"));
    const auto result = run(false, usbInfo(1, "typed name is ignored for several"));

    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_FALSE(result.showSelectModel);
    EXPECT_EQ(result.sns, (QStringList{"SN-a", "SN-b"}));
    EXPECT_EQ(result.snModels, (QList<SnModel>{{"SN-a", "QL-203"}, {"SN-b", "QL-300"}}));

    const auto rows = storedDevices();
    ASSERT_EQ(rows.size(), 2);
    for (const orm::TbDevice &row : rows) {
        // The row is matched by serial number, so the test does not depend on the order in which
        // the store returns the two rows.
        const std::string id = row.sn == "SN-a" ? "a" : "b";
        EXPECT_EQ(row.groupId, 1);
        EXPECT_EQ(row.name, row.model) << "the USB list names a device by its model";
        EXPECT_EQ(row.status, 0);
        EXPECT_EQ(row.interface, 0);
        EXPECT_EQ(row.version, QString::fromStdString("3.1." + id));
        EXPECT_EQ(row.showSN, QString::fromStdString("DEV-" + id)) << "the serial number the device reports";
        EXPECT_FALSE(row.showModel.has_value()) << "configured under its own name";
        EXPECT_FALSE(row.updateTime.has_value());
    }
    // Two views of the same rule: no printer is still held at the end, and for device a the number
    // of opens equals the number of closes, so a leaked open would fail both.
    EXPECT_EQ(openAtService(), 0);
    EXPECT_EQ(sim.counters("a").opens, sim.counters("a").closes);
}

TEST_F(AddBySn, ASingleDeviceTakesTheTypedName)
{
    sim.addDevice(simUsb("a", "QL-203"));
    // With a single listed device the typed name wins over the model, so the row is called front
    // desk and not QL-203.
    run(false, usbInfo(1, "front desk"));
    const auto rows = storedDevices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, "front desk");
}

TEST_F(AddBySn, ListingFailuresGiveOneMessage)
{
    // No device has been added yet, so the service answers with nothing to add. There is no serial
    // number to name, and the label is the fixed text err.
    const auto none = run(false, usbInfo());
    ASSERT_EQ(none.messages.size(), 1);
    EXPECT_EQ(none.messages[0].label, "err");
    EXPECT_EQ(none.messages[0].message, t("cannotConnectPrint"));
    EXPECT_TRUE(none.sns.isEmpty());

    // One entry has an empty sn and the other has none at all. Both are skipped, which leaves the
    // same outcome as an empty list.
    sim.addListEntry("usb", {{"sn", ""}, {"name", "blank"}});
    sim.addListEntry("usb", {{"name", "no sn"}});
    EXPECT_EQ(run(false, usbInfo()).messages[0].label, "err") << "entries without a serial number are passed over";

    // A service that cannot be reached is kept apart from an empty list: the label is empty and
    // the text is the service error.
    sim.stop();
    const auto down = run(false, usbInfo());
    ASSERT_EQ(down.messages.size(), 1);
    EXPECT_EQ(down.messages[0].label, "");
    EXPECT_EQ(down.messages[0].message, t("errorServiceText"));
    EXPECT_FALSE(down.showSelectModel);
}

TEST_F(AddBySn, AnUnreadableModelAsksForThePickerAndTheNextRunTakesThePick)
{
    // The empty model makes the device's model read yield no usable name, which is what leads to
    // the picker.
    sim.addDevice(simUsb("a", ""));
    const auto first = run(false, usbInfo());
    ASSERT_EQ(first.messages.size(), 1);
    EXPECT_EQ(first.messages[0].label, "SN-a");
    EXPECT_EQ(first.messages[0].message, t("FailedReadPrinterModel"));
    EXPECT_TRUE(first.showSelectModel);
    EXPECT_TRUE(storedDevices().isEmpty());
    EXPECT_EQ(openAtService(), 0);

    // The first run did ask the device for its model. Dropping those records makes the zero count
    // below speak for the second run alone.
    sim.clearRecords();
    const auto second = run(true, usbInfo(1, {}, "QL-300"));
    EXPECT_TRUE(second.messages.isEmpty());
    EXPECT_FALSE(second.showSelectModel);
    EXPECT_EQ(modelReads("a"), 0) << "the picked model is used without asking the device";
    const auto rows = storedDevices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].model, "QL-300");
}

TEST_F(AddBySn, SeveralDevicesWithUnreadableModelsAreAskedAgainNextTime)
{
    sim.addDevice(simUsb("a", ""));
    sim.addDevice(simUsb("b", ""));
    const auto first = run(false, usbInfo());
    EXPECT_EQ(first.messages.size(), 2);
    // Two unreadable models give two messages but no picker, unlike the single device above,
    // because one pick could not serve both.
    EXPECT_FALSE(first.showSelectModel);

    sim.clearRecords();
    const auto second = run(true, usbInfo(1, {}, "QL-300"));
    EXPECT_EQ(second.messages.size(), 2) << "a pick does not apply to a run of several devices";
    // One getkey request for each device since clearRecords() shows that QL-300 was left aside and
    // both were asked afresh.
    EXPECT_EQ(modelReads("a"), 1);
    EXPECT_EQ(modelReads("b"), 1);
}

TEST_F(AddBySn, ADeviceTheStoreHoldsAlreadyIsNotStoredTwiceButCounts)
{
    sim.addDevice(simUsb("a", "QL-203"));
    // Stored by another copy of the program: this copy's list on screen does not show it.
    orm::TbDevice stored;
    stored.groupId = 1;
    stored.name = "stored";
    stored.model = "QL-203";
    stored.sn = "SN-a";
    storeDevice(stored);
    // Confirms the premise: with the in-memory list empty, the duplicate can only be found through
    // the store itself.
    ASSERT_TRUE(HttpApi::printerAllList.isEmpty());

    const auto result = run(false, usbInfo());
    EXPECT_TRUE(result.messages.isEmpty());
    // An existing row is treated as success, so the serial number and model are returned just as
    // for a newly created row.
    EXPECT_EQ(result.sns, QStringList{"SN-a"});
    EXPECT_EQ(result.snModels, (QList<SnModel>{{"SN-a", "QL-203"}}));
    EXPECT_EQ(storedDevices().size(), 1);

    // A duplicate is decided by group and serial number together. SN-a in group 2 does not match
    // the row in group 1, so the count goes from 1 to 2.
    run(false, usbInfo(2));
    EXPECT_EQ(storedDevices().size(), 2) << "the same device in another group is a new row";
}

TEST_F(AddBySn, AFailedCreateIsToldAndNotLoggedAsAnAddedPrinter)
{
    sim.addDevice(simUsb("a", "QL-203"));
    // A separate named connection to the store's own file installs the trigger, which leaves the
    // application's connection untouched.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refuse"));
    db.setDatabaseName(store()->settings().sqliteFile);
    ASSERT_TRUE(db.open());
    // The trigger aborts inserts into tb_device only, so listing, opening and reading work as
    // usual and the run fails at the create.
    QSqlQuery(db).exec(QStringLiteral(
        "CREATE TRIGGER refuse_device BEFORE INSERT ON tb_device BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"));
    db.close();
    // Qt wants no QSqlDatabase object to refer to a connection when it is removed, so the local
    // handle is emptied before removeDatabase().
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("refuse"));

    const auto result = run(false, usbInfo());
    ASSERT_EQ(result.messages.size(), 1);
    // Only the prefix is compared, since the rest of the text comes from the database error.
    EXPECT_TRUE(result.messages.first().message.startsWith("The data could not be saved: ")) << result.messages.first().message.toStdString();
    EXPECT_TRUE(result.sns.isEmpty());
    EXPECT_TRUE(storedDevices().isEmpty());
}

TEST_F(AddBySn, AServiceReportingTheDeviceAsExistingStillListsItsSerialNumber)
{
    sim.addDevice(simUsb("a", "QL-203"));
    orm::TbDevice stored;
    stored.groupId = 1;
    stored.name = "old";
    stored.model = "QL-203";
    stored.sn = "SN-a";
    // Deliberately different from sn, so the label in the message shows which of the two fields
    // was used.
    stored.showSN = "LABEL-0001";
    storeDevice(stored);
    zuno_sim::ScriptRule rule;
    rule.funcname = "PrinterOpen";
    rule.code = -7115;
    sim.addRule(rule);

    const auto result = run(false, usbInfo());
    ASSERT_EQ(result.messages.size(), 1);
    EXPECT_EQ(result.messages[0].label, "LABEL-0001") << "named by the ShowSN of its stored row";
    EXPECT_EQ(result.messages[0].message, error_text::errorCode(-7115));
    EXPECT_EQ(result.sns, QStringList{"SN-a"});
    // The serial number is listed despite the message, but its model stays empty: the refused open
    // left nothing to read from, and the stored row's QL-203 is not filled in.
    EXPECT_EQ(result.snModels, (QList<SnModel>{{"SN-a", ""}}));
    EXPECT_EQ(storedDevices().size(), 1);
}

TEST_F(AddBySn, RefusedOpensAreNamedByTheDisplaySerialNumber)
{
    sim.addDevice(simUsb("a", "QL-203"));
    zuno_sim::ScriptRule rule;
    rule.funcname = "PrinterOpen";
    // Code 715 takes its text from msg through errorCode715(), while the -372 used later is looked
    // up by number alone.
    rule.code = 715;
    rule.msg = "ERROR_ALREADY_EXIST";
    const int already = sim.addRule(rule);
    auto result = run(false, usbInfo());
    ASSERT_EQ(result.messages.size(), 1);
    // No row is stored for this device, so the label is the serial number from the list.
    EXPECT_EQ(result.messages[0].label, "SN-a");
    EXPECT_EQ(result.messages[0].message, error_text::errorCode715("ERROR_ALREADY_EXIST"));
    EXPECT_TRUE(result.sns.isEmpty());

    // The first rule has to go before the second is added, otherwise two rules would answer
    // PrinterOpen.
    sim.removeRule(already);
    rule.code = -372;
    // Clears the optional text so that the second refusal carries only its code.
    rule.msg.reset();
    sim.addRule(rule);
    result = run(false, usbInfo());
    EXPECT_EQ(result.messages[0].message, error_text::errorCode(-372));
    EXPECT_TRUE(storedDevices().isEmpty());
}

TEST_F(AddBySn, AnAcceptedOpenWithoutAPrinterIdEndsAsAMessage)
{
    sim.addDevice(simUsb("a", "QL-203"));
    zuno_sim::ScriptRule rule;
    rule.funcname = "PrinterOpen";
    // The rule gives a success code and nothing more, so the caller sees an accepted open with no
    // printer id in it.
    rule.code = 0;
    sim.addRule(rule);
    const auto result = run(false, usbInfo());
    ASSERT_EQ(result.messages.size(), 1);
    EXPECT_EQ(result.messages[0].label, "SN-a");
    EXPECT_TRUE(result.sns.isEmpty());
    EXPECT_TRUE(sim.requests("WriteAndReadData_Value_Key").empty()) << "nothing is read from an unnamed printer";
    EXPECT_TRUE(storedDevices().isEmpty());
}

TEST_F(AddBySn, AnUnconfiguredModelIsNotStored)
{
    sim.addDevice(simUsb("a", "ZX-9"));
    auto result = run(false, usbInfo());
    ASSERT_EQ(result.messages.size(), 1);
    EXPECT_EQ(result.messages[0].label, "SN-a");
    EXPECT_EQ(result.messages[0].message, t("errorConfigModelText"));
    // The model was read but has no configuration, so picking another model is offered.
    EXPECT_TRUE(result.showSelectModel);

    // Once the cloud knows ZX-9 the outcome changes to a request to update the configuration, with
    // SN: put before the serial number in the label. The device is still not stored.
    cloud.addConfig("ZX-9", "https://files.example/zx9.dll");
    result = run(false, usbInfo());
    ASSERT_EQ(result.messages.size(), 1);
    EXPECT_EQ(result.messages[0].label, "SN:SN-a");
    EXPECT_EQ(result.messages[0].message, t("UpdateConfigFile"));
    EXPECT_TRUE(storedDevices().isEmpty());
    EXPECT_EQ(openAtService(), 0);
}

TEST_F(AddBySn, OneFailedDeviceDoesNotStopTheOthers)
{
    sim.addDevice(simUsb("a", "QL-203"));
    sim.addDevice(simUsb("b", "QL-203"));
    zuno_sim::ScriptRule rule;
    rule.funcname = "WriteAndReadData_Value_Key";
    rule.deviceId = "a";
    // Nulls the data of this call's replies for device a only. Its reads fail after a successful
    // open, while b runs undisturbed.
    rule.merge = nlohmann::json{{"data", nullptr}};
    sim.addRule(rule);

    const auto result = run(false, usbInfo());
    ASSERT_EQ(result.messages.size(), 1);
    EXPECT_EQ(result.messages[0].label, "SN-a");
    EXPECT_EQ(result.sns, QStringList{"SN-b"});
    EXPECT_EQ(openAtService(), 0) << "the failed device is closed again";
}

TEST_F(AddBySn, OpenParametersCarryTheSerialNumberAndTheFormsValues)
{
    sim.addDevice(simUsb("a", "QL-203"));
    run(false, usbInfo());
    const auto opens = sim.requests("PrinterOpen");
    ASSERT_FALSE(opens.empty());
    const auto params = nlohmann::json::parse(opens[0].body)["params"];
    EXPECT_EQ(params["type"], "USB");
    EXPECT_EQ(params["sn"], "SN-a");
    // The open goes out with ANY although the device is a QL-203, because the model can be read
    // only once the printer is open.
    EXPECT_EQ(params["model"], "ANY");
}

} // namespace
