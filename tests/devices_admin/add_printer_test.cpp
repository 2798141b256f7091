// The add-printer dialog against the simulated print service and a real store: the group-type
// defaults, the checks of "confirm", serial and Ethernet devices identified and closed again,
// broadcast devices stored or updated, USB devices through the adds by serial number.
#include "devices_core/devices_fixture.h"
#include "support/idle.h"

#include "core/tool/error_code.h"
#include "core/tool/log_utils.h"
#include "databases/app_database.h"
#include "devices/add_printer/add_printer.h"
#include "devices/add_printer/add_printer_checks.h"
#include "devices/add_printer/serial_ports.h"
#include "core/tool/localization.h"
#include "ui_kit/info_list.h"
#include "ui_kit/select_widget.h"
#include "ui_kit/widget_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using devicestest::DevicesTest;
using testsupport::await;

// Drives the add-printer dialog, or its state holder alone, from the choice of a group to the row
// that a successful confirm leaves in the store. A typical test puts simulated devices into sim,
// opens the dialog on one of these group ids, fills fields through the bloc or the widgets, and
// confirms. It then compares the toasts, the done counter, the stored device rows and the requests
// the simulator recorded. Devices and script rules must be in the simulator before confirm, and
// open() must come before a field is set, because it replaces the info object the form writes to.
constexpr qint64 usbGroup = 1, comGroup = 3, netGroup = 4, broadcastGroup = 6;

// The info object is shared between test and dialog, so a test can read what the form filled in
// without going through widgets. Each open() replaces it, so with several dialogs alive at once it
// describes the one opened last.
class AddPrinterTest : public DevicesTest {
protected:
    void SetUp() override
    {
        // The base class goes first because login() looks the account up in the store. The fixed
        // lister stands in for the machine's own serial ports, so the two entries expected later
        // do not depend on the computer.
        DevicesTest::SetUp();
        serial_ports::setLister([] { return QStringList{"COM3", "COM4"}; });
        login(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        // Dialogs still open as top-level windows go before the database is closed, because their
        // callbacks point into this fixture. Top-level widgets that are not dialogs are left
        // alone.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w))
                delete w;
        serial_ports::setLister({});
        // The order is open, drain, close: the await lets an open already under way finish, and
        // the wait for idle lets work queued behind it run before the database goes away.
        await(GlobalDB::instance().database());
        EXPECT_TRUE(testsupport::waitIdle());
        await(GlobalDB::instance().close());
        DevicesTest::TearDown();
    }

    void login(const QString &name)
    {
        // The row found here becomes the current user as a snapshot: later changes in the store do
        // not reach it. A missing account is a fatal failure, and since this runs inside SetUp,
        // GoogleTest then skips the test body.
        orm::UserWhereInput where;
        where.userName = orm::textEquals(name);
        auto account = await(store()->user().findFirst(where));
        ASSERT_TRUE(account);
        orm::setCurrentUser(*account);
    }

    // The dialog as the device list opens it from the tab of that group, its loads done.
    std::unique_ptr<AddPrinter> open(qint64 groupId)
    {
        // A new info object per call keeps values typed into an earlier dialog out of this one.
        // The counter restarts too, so "done is 1" means one completed add since this opening.
        info = std::make_shared<AddPrinterInfo>();
        info->groupId = groupId;
        done = 0;
        auto dialog = std::make_unique<AddPrinter>(info, [this](const QString &text) {
            EXPECT_TRUE(text.isEmpty());
            ++done;
        });
        // Both loads are awaited so that groups and ports are in the state before a test touches
        // the form; settle() then lets the queued widget updates run, without which the field
        // getters could still show the earlier form.
        await(dialog->bloc()->loadGroups());
        await(dialog->bloc()->loadSerialPorts());
        settle();
        return dialog;
    }
    // Lets what the last step started (queued events, tasks) run to its end.
    static void settle() { EXPECT_TRUE(testsupport::waitIdle()); }

    bool confirm(AddPrinter &dialog)
    {
        // Clearing the record first means the toasts read afterwards belong to this attempt alone.
        // The longer limit leaves time for the device traffic, and events are drained before the
        // overlay is checked so that a queued hide counts.
        ToastService::clearRecord();
        const bool added = await(dialog.confirm(), std::chrono::seconds(30));
        settle();
        EXPECT_FALSE(ToastService::loadingShown()) << "the overlay is closed on every path";
        return added;
    }

    // The identifying texts are derived from the id, so an expectation can tell which field was
    // read: id "n" gives sn "SN-n", serial "DEV-n" and version "4.2.n". An empty model makes a
    // device whose model cannot be identified.
    static zuno_sim::DeviceSpec netDevice(const std::string &id, const std::string &model, const std::string &ip,
                                          const std::string &kind = "label")
    {
        zuno_sim::DeviceSpec spec;
        spec.id = id;
        spec.interface = zuno_sim::Interface::Net;
        spec.kind = kind;
        spec.ip = ip;
        spec.port = 9100;
        spec.sn = "SN-" + id;
        spec.model = model;
        spec.version = "4.2." + id;
        spec.serial = "DEV-" + id;
        return spec;
    }
    // Sits on COM3, one of the two ports the lister in SetUp offers, so a test must choose that
    // port to reach it. It has no address and no sn.
    static zuno_sim::DeviceSpec comDevice(const std::string &id, const std::string &model)
    {
        zuno_sim::DeviceSpec spec;
        spec.id = id;
        spec.interface = zuno_sim::Interface::Serial;
        spec.portName = "COM3";
        spec.model = model;
        spec.version = "2.0." + id;
        spec.serial = "DEV-" + id;
        return spec;
    }
    int modelReads() const
    {
        // The comparison is a bool, so a request adds one at most, however often the bytes occur
        // in it. The search works on the body as text and depends on the bytes being written as
        // lower-case hex pairs with single spaces. Callers compare two counts, so equal numbers
        // mean no read in between.
        int n = 0;
        for (const auto &r : sim.requests("WriteAndReadData_Value_Key"))
            n += r.body.find("67 65 74 6b 65 79") != std::string::npos; // getkey: the model's key 4
        return n;
    }

    std::shared_ptr<AddPrinterInfo> info;
    int done = 0;
};

TEST_F(AddPrinterTest, TheGroupsTypeSetsTheFormAndItsDefaults)
{
    auto broadcast = open(broadcastGroup);
    EXPECT_EQ(info->interface, 3);
    EXPECT_TRUE(broadcast->state().showModelType);
    // A null getter means the field is not part of the current form. A broadcast search can find
    // several devices, so this form offers a model picker and no name; the rows found are stored
    // under their model's name.
    EXPECT_EQ(broadcast->nameInput(), nullptr);
    ASSERT_NE(broadcast->modelPicker(), nullptr);
    EXPECT_EQ(broadcast->state().groups.size(), 4);
    // The group's stored name is the key "defaultGroupName"; the label holds its translation.
    EXPECT_EQ(broadcast->state().groups[0].label, QStringLiteral("Default group"));

    auto serial = open(comGroup);
    EXPECT_EQ(info->interface, 1);
    EXPECT_EQ(info->baudRate, 115200);
    EXPECT_EQ(info->parityCheck, QString("n"));
    EXPECT_EQ(info->stopBit, QString("1"));
    // Flow control is the one serial setting checked here that gets no default, which decides the
    // refusal below.
    EXPECT_FALSE(info->control.has_value());
    EXPECT_EQ(serial->modelPicker(), nullptr);
    ASSERT_NE(serial->baudRateSelect(), nullptr);
    EXPECT_EQ(serial->baudRateSelect()->shownLabel(), QStringLiteral("115200"));
    ASSERT_NE(serial->serialPortSelect(), nullptr);
    EXPECT_EQ(serial->serialPortSelect()->params().items.size(), 2);
    EXPECT_TRUE(serial->portTypeSelect()->params().disabled);
    // With the port chosen and baud rate, parity and stop bit defaulted, flow control is what is
    // still missing, so confirm ends with setPortError. The serial tests further down set it to
    // "n" for that reason.
    serial->bloc()->setSerialNumber(QStringLiteral("COM3"));
    EXPECT_FALSE(confirm(*serial));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("setPortError")});

    auto net = open(netGroup);
    EXPECT_EQ(info->port, QString("9100"));
    ASSERT_NE(net->ipInput(), nullptr);
    // The port has its default but no address was ever entered, which gives errorIpPort. An
    // address that was typed and erased again is a different case and gives invalidIpAddress.
    EXPECT_FALSE(confirm(*net));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("errorIpPort")});

    // Choosing another group applies its defaults and keeps the other fields.
    net->bloc()->chooseGroup(comGroup);
    settle();
    EXPECT_EQ(info->interface, 1);
    EXPECT_EQ(info->port, QString("9100"));
    EXPECT_NE(net->flowControlSelect(), nullptr);
    EXPECT_EQ(net->ipInput(), nullptr);

    auto usb = open(usbGroup);
    EXPECT_NE(usb->autoIdentifyText(), nullptr);
}

TEST_F(AddPrinterTest, TheSerialFormsCaptionsShareOneWidthThatHoldsTheLongest)
{
    // Two languages give captions of different lengths, so a width that merely suits the English
    // texts would fail in the second round.
    for (const QString &locale : {QStringLiteral("en-US"), QStringLiteral("ru-RU")}) {
        ASSERT_TRUE(Localization::instance().setLocale(locale));
        auto serial = open(comGroup);
        // AddPrinter has a show() of its own with other parameters, which hides the one of
        // QWidget; the cast reaches the plain one. The form must be shown and settled, because the
        // widths are set by the layout.
        static_cast<QWidget *>(serial.get())->show();
        settle();
        const QList<SelectWidget *> rows{serial->groupSelect(),  serial->portTypeSelect(), serial->serialPortSelect(),
                                         serial->baudRateSelect(), serial->paritySelect(),   serial->stopBitSelect(),
                                         serial->flowControlSelect()};
        const int width = rows.first()->captionLabel()->width();
        for (SelectWidget *row : rows) {
            QLabel *caption = row->captionLabel();
            EXPECT_EQ(caption->width(), width) << locale.toStdString() << " " << caption->text().toStdString();
            // horizontalAdvance() is the pixel width of the text in the label's own font, so a
            // narrower label would cut its caption.
            EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
                << locale.toStdString() << " " << caption->text().toStdString();
        }
    }
    // The locale belongs to a singleton and would otherwise stay Russian for the tests that
    // follow.
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
}

TEST_F(AddPrinterTest, ConfirmChecksInOrderAndAddsNothing)
{
    // Opening with group 0 leaves the dialog without a chosen group, which confirm reports before
    // it looks at any other field.
    auto dialog = open(0);
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("errorGroupText")});

    // The group changed its type while the dialog was open.
    dialog->bloc()->chooseGroup(netGroup);
    dialog->bloc()->setIp(QStringLiteral("127.0.0.5"));
    orm::TbGroupUpdateInput change;
    change.type = orm::setInt(orm::connection_kind::usb);
    // The form was built for Ethernet while the store now says USB. The dialog is not told of the
    // change, so confirm notices it only by reading the group again.
    await(store()->tbGroup().update(change, orm::TbGroupWhereUniqueInput{netGroup}));
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("procedure")});

    // The group was deleted meanwhile (by another copy): said so, and the groups reload.
    orm::TbGroupWhereInput gone;
    gone.id = orm::intEquals(netGroup);
    await(store()->tbGroup().deleteMany(gone));
    ToastService::clearRecord();
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("groupNotFound")});
    // The reload may end after confirm() has returned, so the count is polled: four groups less
    // the deleted one leaves three.
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->state().groupItem.size() == 3; }));
    EXPECT_TRUE(storedDevices().isEmpty());
    // None of the three refusals got as far as opening a device.
    EXPECT_TRUE(sim.requests("PrinterOpen").empty());
}

TEST_F(AddPrinterTest, AnAccountWithoutTheAddRightAddsNothing)
{
    // Another copy takes the right away after the login: the store's account counts.
    orm::UserUpdateInput change;
    change.addDelFlag = orm::setInt(0);
    await(store()->user().update(change, orm::UserWhereUniqueInput{orm::currentUser()->id}));
    // The copy in memory still carries the right, so a confirm that asked only the current user
    // would go on. The refusal below can therefore come only from the account in the store.
    ASSERT_EQ(orm::currentUser()->addDelFlag, 1);
    // A reachable device and a valid address leave the missing right as the only reason to refuse.
    sim.addDevice(netDevice("n", "QL-203", "127.0.0.5"));
    auto dialog = open(netGroup);
    dialog->bloc()->setIp(QStringLiteral("127.0.0.5"));
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("noPermission")});
    EXPECT_TRUE(sim.requests("PrinterOpen").empty());
}

TEST_F(AddPrinterTest, AnEthernetDeviceIsIdentifiedStoredAndClosed)
{
    sim.addDevice(netDevice("n", "QL-203", "127.0.0.5"));
    auto dialog = open(netGroup);
    // Typing into the real fields covers the path from widget to state, which the tests that call
    // the bloc's setters skip.
    QTest::keyClicks(dialog->nameInput()->field(), QStringLiteral("front desk"));
    QTest::keyClicks(dialog->ipInput()->field(), QStringLiteral("127.0.0.5"));
    ASSERT_TRUE(confirm(*dialog));
    EXPECT_EQ(done, 1);
    const auto rows = storedDevices();
    ASSERT_EQ(rows.size(), 1);
    const orm::TbDevice &row = rows[0];
    EXPECT_EQ(row.groupId, netGroup);
    EXPECT_EQ(row.name, QStringLiteral("front desk"));
    EXPECT_EQ(row.status, 0);
    EXPECT_EQ(row.model, QStringLiteral("QL-203"));
    EXPECT_EQ(row.interface, 2);
    // Both serial fields come from what the device reports as its serial, "DEV-n", and not from
    // the "SN-n" of the same spec. The USB test at the end finds the "SN-" text in this column
    // instead.
    EXPECT_EQ(row.sn, QString("DEV-n"));
    EXPECT_EQ(row.showSN, QString("DEV-n"));
    EXPECT_EQ(row.version, QString("4.2.n"));
    EXPECT_EQ(row.ip, QString("127.0.0.5"));
    EXPECT_EQ(row.port, QString("9100"));
    // showModel stays without a value when the model read is stored as it is; it is filled when a
    // common model replaces it, as in the common-configuration test.
    EXPECT_FALSE(row.showModel.has_value());
    EXPECT_FALSE(row.updateTime.has_value());
    EXPECT_EQ(info->model, QStringLiteral("QL-203"));
    EXPECT_EQ(openAtService(), 0);
    // The count of open devices alone would also accept a second close; the log line shows that
    // the close was started exactly once.
    EXPECT_EQ(countLines("*** submitAdd *** Start close printer"), 1);
}

TEST_F(AddPrinterTest, AddressesAreCheckedBeforeAnythingIsSent)
{
    struct Case {
        QString ip;
        QString port;
        const char *toast;
    };
    // Each case breaks one half of the pair, so the toast shows which half was judged. 256 is one
    // above the largest byte and 65536 one above the largest port, while "91x0" must fail although
    // it begins with digits.
    const Case cases[] = {
        {"", "9100", "invalidIpAddress"}, // typed and erased
        {"abc", "9100", "invalidIpAddress"},
        {"127.0.0", "9100", "invalidIpAddress"},
        {"127.0.0.256", "9100", "invalidIpAddress"},
        {"127.0.0.5", "", "invalidPort"},
        {"127.0.0.5", "0", "invalidPort"},
        {"127.0.0.5", "65536", "invalidPort"},
        {"127.0.0.5", "91x0", "invalidPort"},
    };
    for (const Case &c : cases) {
        // The state holder alone, without the dialog's widgets.
        ToastService::clearRecord();
        // A new state holder per case keeps the previous address out. The group is chosen before
        // the port is set because choosing applies the default port 9100; the other way round it
        // could cover the empty or broken port under test.
        AddPrinterBloc bloc(std::make_shared<AddPrinterInfo>());
        await(bloc.loadGroups());
        bloc.chooseGroup(netGroup);
        bloc.setIp(c.ip);
        bloc.setPort(c.port);
        EXPECT_FALSE(await(bloc.confirm())) << c.ip.toStdString() << ":" << c.port.toStdString();
        EXPECT_EQ(ToastService::toasts(), QStringList{t(c.toast)}) << c.ip.toStdString() << ":" << c.port.toStdString();
    }
    EXPECT_TRUE(sim.requests("PrinterOpen").empty());
    // An empty result means the pair has no problem, so the check does not simply refuse
    // everything.
    EXPECT_EQ(add_printer_checks::addressProblem("192.168.1.100", "9100"), "");
}

TEST_F(AddPrinterTest, ADeviceTheGroupHoldsIsNotAddedTwice)
{
    sim.addDevice(netDevice("n", "QL-203", "127.0.0.5"));
    sim.addDevice(comDevice("c", "QL-203"));
    // Stored by another copy: this copy's list on screen does not show them.
    orm::TbDevice net;
    // The row carries just what identifies the connection, the group with address and port, and
    // below the group with the port name. It has no serial number, so the duplicate must be
    // recognised from the connection, before the device is opened.
    net.groupId = netGroup;
    net.name = "front desk";
    net.model = "QL-203";
    net.interface = orm::connection_kind::ethernet;
    net.ip = "127.0.0.5";
    net.port = "9100";
    storeDevice(net);
    orm::TbDevice com;
    com.groupId = comGroup;
    com.name = "till";
    com.model = "QL-203";
    com.interface = orm::connection_kind::com;
    com.serialNumber = "COM3";
    storeDevice(com);

    auto dialog = open(netGroup);
    dialog->bloc()->setIp(QStringLiteral("127.0.0.5"));
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("deviceExists")});
    ToastService::clearRecord();
    dialog = open(comGroup);
    dialog->bloc()->setSerialNumber(QStringLiteral("COM3"));
    dialog->bloc()->setControl(QStringLiteral("n"));
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("deviceExists")});
    EXPECT_TRUE(sim.requests("PrinterOpen").empty());
    EXPECT_EQ(storedDevices().size(), 2);

    // Another port is another device.
    dialog = open(netGroup);
    dialog->bloc()->setIp(QStringLiteral("127.0.0.5"));
    dialog->bloc()->setPort(QStringLiteral("9101"));
    confirm(*dialog);
    // One request in total: the two refused attempts sent none and port 9101 passed the duplicate
    // check. The result of this confirm is not compared, because the simulated device is set up on
    // port 9100.
    EXPECT_EQ(sim.requests("PrinterOpen").size(), 1u);
}

TEST_F(AddPrinterTest, ASerialDeviceOfACommonConfigurationKeepsItsOwnModel)
{
    // The file names a common model and its members. A device that reports QL-300S is stored with
    // model QL-300, and its own name is kept in showModel. The file is written before the dialog
    // opens so that it is there when the configuration is read.
    programDir.write("config/commonConfig.ini", R"({"QL-300": ["QL-300S", "QL-300T"]})");
    sim.addDevice(comDevice("c", "QL-300S"));
    auto dialog = open(comGroup);
    dialog->bloc()->setSerialNumber(QStringLiteral("COM3"));
    dialog->bloc()->setControl(QStringLiteral("n"));
    ASSERT_TRUE(confirm(*dialog));
    const auto rows = storedDevices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].model, QStringLiteral("QL-300"));
    EXPECT_EQ(rows[0].showModel, QString("QL-300S"));
    EXPECT_EQ(rows[0].serialNumber, QString("COM3"));
    EXPECT_EQ(rows[0].baudRate, 115200);
    EXPECT_EQ(rows[0].parityCheck, QString("n"));
    EXPECT_EQ(rows[0].stopBit, QString("1"));
    EXPECT_EQ(openAtService(), 0);
}

TEST_F(AddPrinterTest, AnUnreadableModelShowsThePickerAndTheNextConfirmTakesThePick)
{
    sim.addDevice(netDevice("n", "", "127.0.0.5"));
    auto dialog = open(netGroup);
    dialog->bloc()->setIp(QStringLiteral("127.0.0.5"));
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("errorModelText")});
    EXPECT_TRUE(dialog->state().showModelType);
    EXPECT_NE(dialog->modelPicker(), nullptr);
    // The device was opened to ask for its model and is closed again although the add stopped
    // halfway; otherwise the next confirm would meet a device that is still open.
    EXPECT_EQ(openAtService(), 0);

    EXPECT_FALSE(confirm(*dialog)); // no pick yet
    EXPECT_EQ(ToastService::toasts(), QStringList{t("errorModelText")});

    // Taken after the two failed attempts, so only the last confirm can change the count.
    const int reads = modelReads();
    dialog->bloc()->setModel(QStringLiteral("QL-300"));
    ASSERT_TRUE(confirm(*dialog));
    EXPECT_EQ(modelReads(), reads) << "the picked model is not asked of the device";
    ASSERT_EQ(storedDevices().size(), 1);
    EXPECT_EQ(storedDevices()[0].model, QStringLiteral("QL-300"));
}

TEST_F(AddPrinterTest, AnUnconfiguredModelIsNotStored)
{
    // This model can be read from the device, unlike the empty one in the test before, but no
    // configuration knows it yet.
    sim.addDevice(netDevice("n", "ZX-9", "127.0.0.5"));
    auto dialog = open(netGroup);
    dialog->bloc()->setIp(QStringLiteral("127.0.0.5"));
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("errorConfigModelText")});
    EXPECT_TRUE(dialog->state().showModelType);

    // With a configuration offered by the cloud the answer changes from "not configured" to the
    // advice to update. The device is still not stored, because the configuration is not present
    // locally.
    cloud.addConfig("ZX-9", "https://files.example/zx9.dll");
    dialog = open(netGroup); // a fresh opening reads the model again
    dialog->bloc()->setIp(QStringLiteral("127.0.0.5"));
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("UpdateConfigFile")});
    EXPECT_TRUE(storedDevices().isEmpty());
    EXPECT_EQ(openAtService(), 0);
    EXPECT_EQ(done, 0);
}

TEST_F(AddPrinterTest, RefusedOrUnansweredOpensAreShown)
{
    sim.addDevice(netDevice("n", "QL-203", "127.0.0.5"));
    struct Case {
        zuno_sim::ScriptRule rule;
        QString toast;
    };
    zuno_sim::ScriptRule refused;
    refused.funcname = "PrinterOpen";
    refused.code = 715;
    refused.msg = "port busy";
    // Copied from the first rule, so it still applies to PrinterOpen; only the code differs and
    // the message is removed, which makes the toast depend on the code alone.
    zuno_sim::ScriptRule other = refused;
    other.code = -372;
    other.msg.reset();
    zuno_sim::ScriptRule dropped;
    dropped.funcname = "PrinterOpen";
    dropped.drop = true;
    const Case cases[] = {{refused, error_text::errorCode715(QStringLiteral("port busy"))},
                          {other, error_text::errorCode(-372)},
                          {dropped, t("errorServiceText")}};
    for (const Case &c : cases) {
        // Rules stay in the simulator until cleared, so without this the first refusal could
        // answer the later cases too.
        sim.clearRules();
        sim.addRule(c.rule);
        auto dialog = open(netGroup);
        dialog->bloc()->setIp(QStringLiteral("127.0.0.5"));
        EXPECT_FALSE(confirm(*dialog));
        EXPECT_EQ(ToastService::toasts(), QStringList{c.toast});
    }
    EXPECT_TRUE(storedDevices().isEmpty());
    EXPECT_EQ(done, 0);
}

TEST_F(AddPrinterTest, AFailedIdentificationClosesTheDeviceAgain)
{
    sim.addDevice(netDevice("n", "QL-203", "127.0.0.5"));
    zuno_sim::ScriptRule broken;
    broken.funcname = "WriteAndReadData_Value_Key";
    broken.merge = nlohmann::json{{"data", nullptr}}; // a reply the reads cannot decode
    // The open has no rule and succeeds, so the failure falls between open and store. That is the
    // stretch where a close tied to success would leave the device held.
    sim.addRule(broken);
    auto dialog = open(netGroup);
    dialog->bloc()->setIp(QStringLiteral("127.0.0.5"));
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(openAtService(), 0);
    EXPECT_TRUE(storedDevices().isEmpty());
    EXPECT_EQ(done, 0);
}

TEST_F(AddPrinterTest, BroadcastDevicesOfThePickedModelAreStoredOrUpdatedInPlace)
{
    // Devices a and p share the picked model although their kinds differ, and b has another model.
    // Picking QL-203 must therefore give two rows, from addresses ending in 11 and 13.
    sim.addDevice(netDevice("a", "QL-203", "127.0.0.11"));
    sim.addDevice(netDevice("b", "QL-300", "127.0.0.12"));
    sim.addDevice(netDevice("p", "QL-203", "127.0.0.13", "pos"));
    auto dialog = open(broadcastGroup);
    dialog->bloc()->setModel(QStringLiteral("QL-203"));
    ASSERT_TRUE(confirm(*dialog));
    EXPECT_EQ(done, 1);
    auto rows = storedDevices();
    ASSERT_EQ(rows.size(), 2);
    QStringList ips;
    for (const auto &row : rows) {
        EXPECT_EQ(row.groupId, broadcastGroup);
        EXPECT_EQ(row.model, QStringLiteral("QL-203"));
        EXPECT_EQ(row.name, QStringLiteral("QL-203"));
        EXPECT_EQ(row.interface, 3);
        EXPECT_EQ(row.port, QString("9100"));
        EXPECT_FALSE(row.serialNumber.has_value());
        EXPECT_FALSE(row.baudRate.has_value());
        ips.append(row.ip.value_or(QString()));
    }
    // The order in which broadcast replies arrive is not fixed, so the addresses are sorted before
    // they are compared.
    ips.sort();
    EXPECT_EQ(ips, (QStringList{"127.0.0.11", "127.0.0.13"}));

    // Found again in this group: updated in place, not duplicated, the typed name kept.
    orm::TbDeviceUpdateInput rename;
    rename.name = orm::setText(QStringLiteral("named by hand"));
    // The name is changed in the store directly. A second search that deleted and re-created the
    // rows, or wrote the model name again, would lose it.
    await(store()->tbDevice().update(rename, orm::TbDeviceWhereUniqueInput{rows[0].id}));
    dialog = open(broadcastGroup);
    dialog->bloc()->setModel(QStringLiteral("QL-203"));
    ASSERT_TRUE(confirm(*dialog));
    rows = storedDevices();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].name, QStringLiteral("named by hand"));

    // From another broadcast group: the devices stored in the first one are not taken over.
    const auto other = storeGroup(QStringLiteral("Shop floor"), orm::connection_kind::broadcast);
    ToastService::clearRecord();
    dialog = open(other.id);
    // The search finds the same two devices, but both belong to the first group. Nothing is added
    // or moved, confirm fails, and one toast names a device that is already held.
    dialog->bloc()->setModel(QStringLiteral("QL-203"));
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(done, 0) << "the dialog stays open";
    ASSERT_EQ(ToastService::toasts().size(), 1);
    EXPECT_TRUE(ToastService::toasts().first().contains("named by hand")) << ToastService::toasts().first().toStdString();
    rows = storedDevices();
    ASSERT_EQ(rows.size(), 2);
    for (const auto &row : rows)
        EXPECT_EQ(row.groupId, broadcastGroup);
    EXPECT_EQ(openAtService(), 0);
}

TEST_F(AddPrinterTest, ABroadcastSearchWithoutMatchesSaysSoAndStaysOpen)
{
    // First with no device at all, then below with one of another model: both end in the same
    // message.
    auto empty = open(broadcastGroup);
    empty->bloc()->setModel(QStringLiteral("QL-203"));
    EXPECT_FALSE(confirm(*empty));
    EXPECT_EQ(ToastService::toasts(), QStringList{t("deviceNotFound")});
    EXPECT_EQ(done, 0);

    sim.addDevice(netDevice("b", "QL-300", "127.0.0.12"));
    // The empty model stands for confirming without a pick. It must match nothing; if it counted
    // as "any model", the QL-300 device would be stored.
    for (const QString &model : {QStringLiteral("QL-203"), QString()}) {
        ToastService::clearRecord();
        auto dialog = open(broadcastGroup);
        dialog->bloc()->setModel(model);
        EXPECT_FALSE(confirm(*dialog)) << model.toStdString();
        EXPECT_EQ(ToastService::toasts(), QStringList{t("deviceNotFound")}) << model.toStdString();
        EXPECT_EQ(done, 0);
    }
    EXPECT_TRUE(storedDevices().isEmpty());
}

TEST_F(AddPrinterTest, UsbDevicesAreAddedBySerialNumber)
{
    sim.addDevice(simUsb("u", "QL-203"));
    auto dialog = open(usbGroup);
    // The name is the only field this test sets; the serial number in the stored row comes from
    // the device.
    dialog->bloc()->setName(QStringLiteral("counter"));
    ASSERT_TRUE(confirm(*dialog));
    EXPECT_EQ(done, 1);
    const auto rows = storedDevices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, QStringLiteral("counter"));
    EXPECT_EQ(rows[0].sn, QString("SN-u"));
}

TEST_F(AddPrinterTest, UsbMessagesAreShownAndTheDialogStaysOpen)
{
    sim.addDevice(simUsb("u", ""));
    QWidget window;
    window.show();
    // This test goes through AddPrinter::show() because it is about the window around the form, so
    // it prepares the info object itself in place of open().
    info = std::make_shared<AddPrinterInfo>();
    info->groupId = usbGroup;
    std::optional<AddPrinterInfo> result;
    QPointer<WidgetDialog> shown = AddPrinter::show(&window, info, [this](const QString &) { ++done; },
                                                    [&result](const AddPrinterInfo &r) { result = r; });
    // The form sits as content in the dialog's frame, and confirm() needs the form itself. Only
    // the groups are loaded here, since a USB add uses no serial port.
    auto *dialog = qobject_cast<AddPrinter *>(shown->frame()->params().content);
    await(dialog->bloc()->loadGroups());
    EXPECT_FALSE(confirm(*dialog));
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(dialog->state().showModelType) << "a single device without a model asks for the picker";
    AlertToast *alert = nullptr;
    // The alert is a top-level window of its own and not a child of the form, so it is looked for
    // among all of them; hidden alerts are passed over.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<AlertToast *>(w); a && a->isVisible())
            alert = a;
    ASSERT_NE(alert, nullptr);
    auto *list = qobject_cast<InfoList *>(alert->content());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items().size(), 1);
    EXPECT_EQ(list->items()[0].message, t("FailedReadPrinterModel"));
    EXPECT_TRUE(shown->isVisible());

    // The picked model is taken for the single device next time.
    dialog->bloc()->setModel(QStringLiteral("QL-300"));
    ASSERT_TRUE(confirm(*dialog));
    EXPECT_EQ(done, 1);
    // The result callback may run after confirm() has returned, so it is waited for.
    EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->model, QStringLiteral("QL-300"));
    ASSERT_EQ(storedDevices().size(), 1);
    EXPECT_EQ(storedDevices()[0].model, QStringLiteral("QL-300"));
}

} // namespace
