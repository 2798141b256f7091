// The device list page: loading the account's groups and devices, the rows it shows, the
// toolbar by the account's rights, ticking, refresh and delete.
#include "device_list_fixture.h"

#include "devices/draggable_tab_bar.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/menu_list.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using devicestest::DeviceListTest;
using testsupport::await;

class DeviceListPage : public DeviceListTest {};

TEST_F(DeviceListPage, ShowsTheAccountsGroupsAsTabsAndTheirDevicesConnectedFirstThenNewest)
{
    orm::TbDevice net;
    net.groupId = 4;
    net.name = "kitchen";
    net.model = "QR-80";
    net.interface = 2;
    net.ip = "10.0.0.5";
    net.port = "9100";
    storeDevice(net);
    orm::TbDevice noIp = net;
    noIp.name = "no address";
    noIp.ip.reset();
    noIp.interface = 3;
    noIp.showModel = "";
    noIp.showSN = "";
    noIp.sn = "NET-1";
    storeDevice(noIp);
    orm::TbDevice other;
    other.groupId = 2; // not among the account's groups
    other.name = "elsewhere";
    other.model = "QL-203";
    storeDevice(other);
    const auto old = storedUsb(simUsb("old", "QL-203"), "old", 100);
    const auto recent = storedUsb(simUsb("new", "QL-203"), "recent", 200);
    orm::TbDevice shown = recent;
    shown.id = 0;
    shown.name = "connected";
    shown.showModel = "QL-203 Pro";
    shown.showSN = "LABEL-7";
    shown.updateTime = 50;
    const auto connected = storeDevice(shown);
    HttpApi::connectIdsList.append(connected.id);
    HttpApi::printerIdMap.insert(connected.id, "p1");

    open();

    ASSERT_EQ(page->tabs().size(), 3);
    EXPECT_EQ(page->tabs()[0].name, "defaultGroupName");
    EXPECT_EQ(page->tabs()[1].type, 1) << "the groups in the order the store gives them";
    EXPECT_EQ(page->tabs()[2].id, 4);
    ASSERT_EQ(HttpApi::printerAllList.size(), 5);
    QStringList order;
    for (const ItemPtr &item : HttpApi::printerAllList)
        order.append(item->deviceRecord.name);
    EXPECT_EQ(order.mid(0, 3), (QStringList{"connected", "recent", "old"}));
    EXPECT_TRUE(page->tabs()[0].items.first() == HttpApi::printerAllList.first()) << "the same row objects";

    EXPECT_EQ(table()->titleRows(), QStringList{t("defaultGroupName")});
    ASSERT_EQ(table()->deviceRows().size(), 3);
    const auto &first = table()->deviceRows()[0];
    EXPECT_EQ(first.cells[0]->text(), t("connected")) << "a connected device without a status text";
    EXPECT_EQ(first.cells[2]->text(), "QL-203 Pro");
    EXPECT_EQ(first.cells[3]->text(), "USB");
    EXPECT_EQ(first.cells[4]->text(), "LABEL-7");
    EXPECT_EQ(table()->deviceRows()[1].cells[0]->text(), t("noConnected"));
    EXPECT_EQ(table()->deviceRows()[1].cells[4]->text(), "SN-new");
    EXPECT_EQ(page->countLabel()->text(), t("connectedPrinterCount") + ": 1");
    EXPECT_EQ(table()->headers(),
              (QStringList{t("status"), t("name"), t("model"), t("interface"), t("serialNumber"), t("version")}));

    page->tabBar()->tabs()[2]->click();
    EXPECT_EQ(page->selectedGroupIndex(), 2);
    ASSERT_EQ(table()->deviceRows().size(), 2);
    QStringList interfaces, models, serials;
    for (const auto &row : table()->deviceRows()) {
        interfaces.append(row.cells[3]->text());
        models.append(row.cells[2]->text());
        serials.append(row.cells[4]->text());
    }
    interfaces.sort();
    EXPECT_EQ(interfaces, (QStringList{"IP: ", "IP: 10.0.0.5"}));
    EXPECT_TRUE(models.contains("QR-80"));
    EXPECT_TRUE(serials.contains("NET-1")) << "an empty shown SN falls back to the SN";
}

TEST_F(DeviceListPage, WithoutGroupsNothingIsShown)
{
    storedUsb(simUsb("a", "QL-203"), "a");
    login("");
    open();
    EXPECT_TRUE(page->tabs().isEmpty());
    EXPECT_TRUE(table()->titleRows().isEmpty());
    EXPECT_TRUE(HttpApi::printerAllList.isEmpty());
    EXPECT_EQ(page->tabBar()->height(), 0);
    EXPECT_FALSE(table()->selectAllBox()->isChecked());
}

TEST_F(DeviceListPage, AGroupWithoutDevicesShowsItsTitleOnly)
{
    open();
    page->selectTab(1);
    EXPECT_EQ(table()->titleRows(), QStringList{t("COM")});
    EXPECT_TRUE(table()->deviceRows().isEmpty());
    EXPECT_FALSE(table()->selectAllBox()->isChecked());
}

TEST_F(DeviceListPage, TheHeaderTextSizeFollowsTheRowsWhenTheWindowIsResized)
{
    storedUsb(simUsb("a", "QL-203"), "a");
    open();
    for (const QSize size : {QSize(1366, 860), QSize(1000, 700), QSize(1920, 1080)}) {
        DesignSize::setWindowSize(size);
        testsupport::pumpEvents(std::chrono::milliseconds(10));
        ASSERT_FALSE(table()->deviceRows().isEmpty());
        const QFont row = table()->deviceRows().first().cells.at(device_list::GroupAbleDataTable::nameColumn)->font();
        QLabel *header = nullptr;
        for (QLabel *label : table()->findChildren<QLabel *>())
            if (label->text() == table()->headers().at(device_list::GroupAbleDataTable::nameColumn))
                header = label;
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->font().pixelSize(), row.pixelSize()) << size.width() << "x" << size.height();
        EXPECT_EQ(header->font().pointSizeF(), row.pointSizeF()) << size.width() << "x" << size.height();
    }
}

TEST_F(DeviceListPage, TheToolbarFollowsTheAccountsRights)
{
    struct Case {
        qint64 addDel, type;
        QList<int> visibleKinds;
    };
    const Case cases[] = {
        {1, orm::user_type::admin, {1, 2, 3}},
        {0, orm::user_type::user, {3}},
        {0, orm::user_type::testAdmin, {3, 4}},
        {1, orm::user_type::testAdmin, {1, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        login("1", c.addDel, c.type);
        DeviceList page;
        QList<int> visible;
        for (const IconText &item : page.toolbarItems())
            if (item.visible)
                visible.append(item.kind);
        EXPECT_EQ(visible, c.visibleKinds) << c.addDel << " " << c.type;
        EXPECT_EQ(page.toolbar()->entries().size(), c.visibleKinds.size());
    }
}

TEST_F(DeviceListPage, TickingAConnectedDeviceJoinsTheBatchAnUnconnectedOneOnlyTheTicks)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}});
    HttpApi::connectIdsList.append(rows[0].id);
    HttpApi::printerIdMap.insert(rows[0].id, "p-a");
    open();
    ASSERT_TRUE(page->toolbar()->greyed(1)) << "delete looks grey while nothing is ticked";

    tick(rows[1].id);
    EXPECT_EQ(device_list::_selectedIds, QList<qint64>{rows[1].id});
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_FALSE(page->toolbar()->greyed(1));

    tick(rows[0].id);
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{rows[0].id});
    EXPECT_EQ(deliveredCounts(), (QList<int>{0, 1}));

    tick(rows[0].id);
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_EQ(device_list::_selectedIds, QList<qint64>{rows[1].id});
    EXPECT_FALSE(table()->deviceRows()[rowIndex(rows[0].id)].box->isChecked()) << "the page reloaded and redrew";
}

TEST_F(DeviceListPage, SelectAllTicksEveryDeviceOfTheShownGroup)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}});
    HttpApi::connectIdsList.append(rows[1].id);
    HttpApi::printerIdMap.insert(rows[1].id, "p-b");
    open();
    table()->selectAllBox()->click();
    testsupport::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_EQ(device_list::_selectedIds.size(), 2);
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{rows[1].id}) << "only the connected device joins the batch";
    EXPECT_TRUE(table()->selectAllBox()->isChecked());

    table()->selectAllBox()->click();
    testsupport::pumpEvents(std::chrono::milliseconds(30));
    EXPECT_TRUE(device_list::_selectedIds.isEmpty());
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
}

TEST_F(DeviceListPage, EveryConnectedCountEventReloadsTheList)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    ASSERT_EQ(table()->deviceRows()[0].cells[0]->text(), t("noConnected"));
    HttpApi::connectIdsList.append(rows[0].id);
    HttpApi::printerIdStatusMap.insert(rows[0].id, "Paper jam");
    const int loads = page->finishedLoads();
    HttpApi::announceBatchSize();
    reloaded(loads);
    EXPECT_EQ(table()->deviceRows()[0].cells[0]->text(), "Paper jam");
    EXPECT_EQ(page->countLabel()->text(), t("connectedPrinterCount") + ": 1");
}

TEST_F(DeviceListPage, RefreshKeepsTheTicksOfConnectedDevicesAndDropsUnreachableOnes)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}, {"c", "QL-203"}});
    open();
    connectTicked({rows[0].id, rows[1].id});
    tick(rows[2].id);
    ASSERT_EQ(HttpApi::batchIdsList.size(), 2);
    device_list::dialogTextList.append(InfoItem{"x", "old message"});
    sim.setPresent("b", false);
    sim.setStatus("a", {0xfd, 0xff, 0xff, 0xff, 0xff});

    const int loads = page->finishedLoads();
    await(page->_refresh());
    reloaded(loads);

    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{rows[0].id});
    QList<qint64> ticks = device_list::_selectedIds;
    std::sort(ticks.begin(), ticks.end());
    EXPECT_EQ(ticks, (QList<qint64>{rows[0].id, rows[1].id})) << "ticks are the batch before the check";
    EXPECT_TRUE(device_list::dialogTextList.isEmpty());
    EXPECT_EQ(table()->deviceRows()[rowIndex(rows[0].id)].cells[0]->text() + ",", t("uncover"));

    await(page->_refresh());
    EXPECT_EQ(device_list::_selectedIds, QList<qint64>{rows[0].id}) << "the dropped device loses its tick next time";
}

TEST_F(DeviceListPage, DeleteClosesTheTickedDevicesAndRemovesTheirRows)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}, {"c", "QL-203"}});
    open();
    connectTicked({rows[0].id});
    tick(rows[1].id);
    ASSERT_EQ(openAtService(), 1);

    await(page->_delPrinter());
    testsupport::pumpEvents(std::chrono::milliseconds(50));

    EXPECT_EQ(openAtService(), 0);
    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::printerIdMap.isEmpty());
    EXPECT_FALSE(HttpApi::printerIdStatusMap.contains(rows[0].id));
    const auto left = storedDevices();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id, rows[2].id);
    EXPECT_TRUE(device_list::_selectedIds.isEmpty());
    ASSERT_EQ(table()->deviceRows().size(), 1);
}

TEST_F(DeviceListPage, DeleteWithNothingTickedDoesNothing)
{
    usbDevices({{"a", "QL-203"}});
    open();
    sim.clearRecords();
    await(page->_delPrinter());
    EXPECT_EQ(storedDevices().size(), 1);
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(DeviceListPage, AFailedLoadKeepsWhatIsShown)
{
    usbDevices({{"a", "QL-203"}});
    open();
    ASSERT_EQ(table()->deviceRows().size(), 1);
    await(creat_prisma::disconnectFromDatabase(), std::chrono::seconds(10));
    orm::DataBaseInfo::reset(); // a client with no database: every query raises
    EXPECT_ANY_THROW(await(page->_getDeviceList()));
    EXPECT_EQ(table()->deviceRows().size(), 1);
    EXPECT_EQ(HttpApi::printerAllList.size(), 1);
}

} // namespace

namespace {

TEST_F(DeviceListPage, ATabIndexAReloadLeftBehindShowsTheFirstTab)
{
    storedUsb(simUsb("a", "QL-203"), "a");
    open();
    page->selectTab(2);
    login("1");
    const int loads = page->finishedLoads();
    HttpApi::announceBatchSize();
    reloaded(loads);
    ASSERT_EQ(page->tabs().size(), 1);
    EXPECT_EQ(table()->titleRows(), QStringList{t("defaultGroupName")});
    EXPECT_EQ(table()->deviceRows().size(), 1);
    EXPECT_EQ(page->tabBar()->selectedIndex(), 0);
}

} // namespace
