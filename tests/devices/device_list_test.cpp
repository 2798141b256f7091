// The device list page: loading the account's groups and devices, the rows it shows, the
// toolbar by the account's rights, ticking, refresh and delete.
#include "device_list_fixture.h"

#include "devices/draggable_tab_bar.h"
#include "ui_kit/app_text_style.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/menu_list.h"
#include "orm/inputs.h"
#include "../host/unused_port.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using devicestest::DeviceListTest;
using testsupport::await;

// Runs a DeviceList page against device rows in a real store and simulated USB printers. A test
// usually stores its rows, calls open() to get a loaded page, then acts through a tick, a click or
// an awaited page action. Results are read from the table and from the static lists in HttpApi and
// device_list, which outlive a page, so both views of the state are compared. Where a reload
// follows an event, finishedLoads() is read before the trigger and handed to reloaded()
// afterwards.
class DeviceListPage : public DeviceListTest {
protected:
    // Lets a test look up or remove chosen rows by id, so a device in a group the account does not
    // see can be checked without counting the others.
    static orm::TbDeviceWhereInput whereId(const QList<qint64> &ids)
    {
        orm::TbDeviceWhereInput where;
        where.id = orm::intIn(ids);
        return where;
    }
};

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
    // Copies net, so the group, model and port carry over. The empty showSN beside a filled sn
    // sets up the serial number fallback checked at the end.
    orm::TbDevice noIp = net;
    noIp.name = "no address";
    // Unset, not just empty: the interface cell must still come out as "IP: " with nothing after
    // it.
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
    // The id copied from recent is cleared so that this is stored as a row of its own; the five
    // rows counted below depend on it.
    shown.id = 0;
    shown.name = "connected";
    shown.showModel = "QL-203 Pro";
    shown.showSN = "LABEL-7";
    // The oldest of the three times, 50 against 100 and 200, so only being connected can put this
    // row first.
    shown.updateTime = 50;
    const auto connected = storeDevice(shown);
    // Marks the row connected by hand, without opening a printer. It has to happen before open(),
    // because the load sorts by it, and no status text is stored, so the cell falls back to the
    // plain connected text.
    HttpApi::connectIdsList.append(connected.id);
    HttpApi::printerIdMap.insert(connected.id, "p1");

    open();

    ASSERT_EQ(page->tabs().size(), 3);
    EXPECT_EQ(page->tabs()[0].name, "defaultGroupName");
    EXPECT_EQ(page->tabs()[1].type, 1) << "the groups in the order the store gives them";
    EXPECT_EQ(page->tabs()[2].id, 4);
    // Two rows of group 4 and three of the default group; "elsewhere" in group 2 is left out.
    ASSERT_EQ(HttpApi::printerAllList.size(), 5);
    QStringList order;
    for (const ItemPtr &item : HttpApi::printerAllList)
        order.append(item->deviceRecord.name);
    // Compares the default group's rows only. The two rows of group 4 are given no update time
    // here, so their order is left open.
    EXPECT_EQ(order.mid(0, 3), (QStringList{"connected", "recent", "old"}));
    // Compares the pointers: a change made to an item through one list is then seen through the
    // other.
    EXPECT_TRUE(page->tabs()[0].items.first() == HttpApi::printerAllList.first()) << "the same row objects";

    EXPECT_EQ(table()->titleRows(), QStringList{t("defaultGroupName")});
    ASSERT_EQ(table()->deviceRowCount(), 3);
    EXPECT_EQ(table()->cellText(0, 0), t("connected")) << "a connected device without a status text";
    EXPECT_EQ(table()->cellText(0, 2), "QL-203 Pro");
    EXPECT_EQ(table()->cellText(0, 3), "USB");
    EXPECT_EQ(table()->cellText(0, 4), "LABEL-7");
    EXPECT_EQ(table()->cellText(1, 0), t("noConnected"));
    EXPECT_EQ(table()->cellText(1, 4), "SN-new");
    EXPECT_EQ(page->countLabel()->text(), t("connectedPrinterCount") + ": 1");
    EXPECT_EQ(table()->headers(),
              (QStringList{t("status"), t("name"), t("model"), t("interface"), t("serialNumber"), t("version")}));

    // Clicks the real tab button, so the path from the bar to the page's selected index and table
    // is covered too.
    page->tabBar()->tabs()[2]->click();
    EXPECT_EQ(page->selectedGroupIndex(), 2);
    ASSERT_EQ(table()->deviceRowCount(), 2);
    QStringList interfaces, models, serials;
    for (int row = 0; row < table()->deviceRowCount(); ++row) {
        interfaces.append(table()->cellText(row, 3));
        models.append(table()->cellText(row, 2));
        serials.append(table()->cellText(row, 4));
    }
    // Sorted because the order of these two rows is not fixed. Interface 2 and interface 3 both
    // read as "IP: ", and the one without an address sorts first, being a prefix of the other.
    interfaces.sort();
    EXPECT_EQ(interfaces, (QStringList{"IP: ", "IP: 10.0.0.5"}));
    EXPECT_TRUE(models.contains("QR-80"));
    EXPECT_TRUE(serials.contains("NET-1")) << "an empty shown SN falls back to the SN";
}

TEST_F(DeviceListPage, WithoutGroupsNothingIsShown)
{
    // A device exists in the store, so the empty page below comes from the account having no
    // groups and not from an empty table.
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
    EXPECT_TRUE((table()->deviceRowCount() == 0));
    // With no rows, "every row is ticked" would hold trivially; the box must stay unchecked all
    // the same.
    EXPECT_FALSE(table()->selectAllBox()->isChecked());
}

TEST_F(DeviceListPage, TheHeaderTextSizeFollowsTheRowsWhenTheWindowIsResized)
{
    storedUsb(simUsb("a", "QL-203"), "a");
    open();
    // The sizes go down and then up from the first, so a header font that is set once, or that
    // only ever grows, fails on a later turn.
    for (const QSize size : {QSize(1366, 860), QSize(1000, 700), QSize(1920, 1080)}) {
        DesignSize::setWindowSize(size);
        // The page must settle after the size change before the fonts are read.
        ASSERT_TRUE(testsupport::waitIdle());
        ASSERT_EQ(table()->deviceRowCount(), 1);
        // The rows' cells are drawn in this style's font.
        const QFont row = AppTextStyle::setColorStyle().font();
        // The header has no accessor here, so its label is found by the caption of the name
        // column.
        QLabel *header = nullptr;
        for (QLabel *label : table()->findChildren<QLabel *>())
            if (label->text() == table()->headers().at(device_list::GroupAbleDataTable::nameColumn))
                header = label;
        ASSERT_NE(header, nullptr);
        // A QFont holds its size in pixels or in points and reports -1 for the other. Comparing
        // both also catches a header sized in a different unit from the rows.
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
    // The two rights act independently: addDel brings kinds 1 and 2, the test administrator type
    // brings kind 4, and kind 3 is there in all four cases. The last case has both rights and so
    // shows all four kinds.
    const Case cases[] = {
        {1, orm::user_type::admin, {1, 2, 3}},
        {0, orm::user_type::user, {3}},
        {0, orm::user_type::testAdmin, {3, 4}},
        {1, orm::user_type::testAdmin, {1, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        login("1", c.addDel, c.type);
        // Hides the fixture's page on purpose: each case gets a page built after its own login,
        // and its toolbar must be right from construction.
        DeviceList page;
        QList<int> visible;
        for (const IconText &item : page.toolbarItems())
            if (item.visible)
                visible.append(item.kind);
        EXPECT_EQ(visible, c.visibleKinds) << c.addDel << " " << c.type;
        // toolbarItems() also holds the hidden items, while entries() must hold just the visible
        // ones.
        EXPECT_EQ(page.toolbar()->entries().size(), c.visibleKinds.size());
    }
}

TEST_F(DeviceListPage, TickingAConnectedDeviceJoinsTheBatchAnUnconnectedOneOnlyTheTicks)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}});
    // Only "a" is connected; "b" stays a stored row without a printer, so the two ticks below take
    // different paths.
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
    // One count for each tick so far: ticking "b" left the batch at 0, ticking "a" raised it to 1.
    EXPECT_EQ(deliveredCounts(), (QList<int>{0, 1}));

    // A second tick on the same row takes it back: "a" leaves both the batch and the ticks, while
    // "b" keeps its tick.
    tick(rows[0].id);
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
    EXPECT_EQ(device_list::_selectedIds, QList<qint64>{rows[1].id});
    EXPECT_FALSE(table()->ticked(rowIndex(rows[0].id))) << "the page reloaded and redrew";
}

TEST_F(DeviceListPage, SelectAllTicksEveryDeviceOfTheShownGroup)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}});
    // Connects only the second row, so the ticks and the batch must differ after select all.
    HttpApi::connectIdsList.append(rows[1].id);
    HttpApi::printerIdMap.insert(rows[1].id, "p-b");
    open();
    table()->selectAllBox()->click();
    ASSERT_TRUE(testsupport::waitIdle());
    EXPECT_EQ(device_list::_selectedIds.size(), 2);
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{rows[1].id}) << "only the connected device joins the batch";
    EXPECT_TRUE(table()->selectAllBox()->isChecked());

    // The same box clears again: from two ticks and a batch of one, both lists go back to empty.
    table()->selectAllBox()->click();
    ASSERT_TRUE(testsupport::waitIdle());
    EXPECT_TRUE(device_list::_selectedIds.isEmpty());
    EXPECT_TRUE(HttpApi::batchIdsList.isEmpty());
}

TEST_F(DeviceListPage, EveryConnectedCountEventReloadsTheList)
{
    const auto rows = usbDevices({{"a", "QL-203"}});
    open();
    ASSERT_EQ(table()->cellText(0, 0), t("noConnected"));
    // Written straight into the shared lists, which the page does not notice by itself; the
    // announcement below is what makes it load again.
    HttpApi::connectIdsList.append(rows[0].id);
    HttpApi::printerIdStatusMap.insert(rows[0].id, "Paper jam");
    // Read before the announcement, or a load that finishes quickly would already be counted and
    // the wait would look for one more.
    const int loads = page->finishedLoads();
    HttpApi::announceBatchSize();
    reloaded(loads);
    // A stored status text takes the place of the plain connected text.
    EXPECT_EQ(table()->cellText(0, 0), "Paper jam");
    EXPECT_EQ(page->countLabel()->text(), t("connectedPrinterCount") + ": 1");
}

TEST_F(DeviceListPage, RefreshKeepsTheTicksOfConnectedDevicesAndDropsUnreachableOnes)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}, {"c", "QL-203"}});
    open();
    // "a" and "b" are connected and in the batch, while "c" below is ticked without a connection.
    // The three rows then show what a refresh does to each kind of tick.
    connectTicked({rows[0].id, rows[1].id});
    tick(rows[2].id);
    ASSERT_EQ(HttpApi::batchIdsList.size(), 2);
    device_list::dialogTextList.append(InfoItem{"x", "old message"});
    // "b" vanishes and "a" stays present with a status to report, so the check has one printer to
    // drop and one to keep.
    sim.setPresent("b", false);
    sim.setStatus("a", {0xfd, 0xff, 0xff, 0xff, 0xff});

    const int loads = page->finishedLoads();
    await(page->_refresh());
    reloaded(loads);

    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(HttpApi::batchIdsList, QList<qint64>{rows[0].id});
    // Sorted on a copy, since the order of the ticks is not part of what is checked.
    QList<qint64> ticks = device_list::_selectedIds;
    std::sort(ticks.begin(), ticks.end());
    // The ticks are replaced by the batch as it stood when the refresh began, {a, b}. So "c" loses
    // its tick at once, and "b" keeps its tick although it has just left the batch.
    EXPECT_EQ(ticks, (QList<qint64>{rows[0].id, rows[1].id})) << "ticks are the batch before the check";
    EXPECT_TRUE(device_list::dialogTextList.isEmpty());
    // The translated text ends in a comma that the cell leaves out, so it is added back for the
    // comparison.
    EXPECT_EQ(table()->cellText(rowIndex(rows[0].id), 0) + ",", t("uncover"));

    // This time the refresh starts from a batch of {a}, which is why the tick of "b" goes now.
    await(page->_refresh());
    EXPECT_EQ(device_list::_selectedIds, QList<qint64>{rows[0].id}) << "the dropped device loses its tick next time";
}

TEST_F(DeviceListPage, DeleteClosesTheTickedDevicesAndRemovesTheirRows)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}, {"c", "QL-203"}});
    open();
    // Ticks one connected device and then one that is not, so delete has both a printer to close
    // and a row that only needs removing; "c" is the control that must survive.
    connectTicked({rows[0].id});
    tick(rows[1].id);
    ASSERT_EQ(openAtService(), 1);

    await(page->_delPrinter());
    ASSERT_TRUE(testsupport::waitIdle());

    EXPECT_EQ(openAtService(), 0);
    // Deleting has to clear the connection state as well as the row; an id left in these lists
    // would still count as a connected printer.
    EXPECT_TRUE(HttpApi::connectIdsList.isEmpty());
    EXPECT_TRUE(HttpApi::printerIdMap.isEmpty());
    EXPECT_FALSE(HttpApi::printerIdStatusMap.contains(rows[0].id));
    const auto left = storedDevices();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id, rows[2].id);
    EXPECT_TRUE(device_list::_selectedIds.isEmpty());
    ASSERT_EQ(table()->deviceRowCount(), 1);
}

TEST_F(DeviceListPage, DeleteWithNothingTickedDoesNothing)
{
    usbDevices({{"a", "QL-203"}});
    open();
    // Loading the page may talk to the printer service, so the record is emptied here and the zero
    // below speaks for delete alone.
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
    ASSERT_EQ(table()->deviceRowCount(), 1);
    // The working client is closed before it is taken away, so no connection is left behind by the
    // swap.
    await(creat_prisma::disconnectFromDatabase(), std::chrono::seconds(10));
    orm::DataBaseInfo::reset(); // a client with no database: every query raises
    // A direct load passes the error on to its caller, unlike _refresh(), which turns it into a
    // toast. The rows must not have been cleared before the query failed.
    EXPECT_ANY_THROW(await(page->_getDeviceList()));
    EXPECT_EQ(table()->deviceRowCount(), 1);
    EXPECT_EQ(HttpApi::printerAllList.size(), 1);
}

} // namespace

namespace {

TEST_F(DeviceListPage, TheShownTabStaysATabWhenAReloadHasFewer)
{
    storedUsb(simUsb("a", "QL-203"), "a");
    open();
    // Starts on the last of three tabs, so that the reload to a single tab leaves index 2 without
    // a tab and the page has to fall back to 0.
    page->selectTab(2);
    ASSERT_EQ(page->selectedGroupIndex(), 2);
    page->selectTab(7);
    EXPECT_EQ(page->selectedGroupIndex(), 2) << "an index beyond the tabs is not taken";
    login("1"); // the other groups were taken from the account
    await(page->_getDeviceList());
    ASSERT_EQ(page->tabs().size(), 1);
    EXPECT_EQ(page->selectedGroupIndex(), 0);
    EXPECT_EQ(table()->titleRows(), QStringList{t("defaultGroupName")});
    EXPECT_EQ(table()->deviceRowCount(), 1);
    // The bar holds an index of its own, so it is checked apart from the page's; the two must
    // agree after the fallback.
    EXPECT_EQ(page->tabBar()->selectedIndex(), 0);
}

// A tick changes the batch, not the rows: the list is not loaded again and the model repaints
// that one row; the batch size is still announced to the other pages.
TEST_F(DeviceListPage, ATickRepaintsItsRowWithoutReloading)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}, {"c", "QL-203"}});
    open();
    int resets = 0;
    QList<int> repainted;
    QObject::connect(table()->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    // The signal carries a range of rows, so each row in it is recorded; a repaint of the whole
    // table would show up as extra numbers.
    QObject::connect(table()->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &from, const QModelIndex &to) {
                         for (int row = from.row(); row <= to.row(); ++row)
                             repainted.append(row);
                     });
    int announced = 0;
    HttpApi::connectPrinterCount.listen(page.get(), [&](const int &) { ++announced; });
    const int loads = page->finishedLoads();

    tick(rows[1].id);
    // A span of time on purpose: a tick must NOT reload the rows nor reset anything.
    testsupport::pumpEvents(std::chrono::milliseconds(100));

    EXPECT_EQ(page->finishedLoads(), loads);
    EXPECT_EQ(resets, 0);
    // The expected row is asked from the model, because dataChanged reports the model's own row
    // numbers.
    EXPECT_EQ(repainted, QList<int>{table()->model()->rowOf(rows[1].id)});
    // Row "b" is not connected, so the batch size does not change, yet the tick still announces it
    // once.
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(table()->ticked(rowIndex(rows[1].id)));
    EXPECT_EQ(page->toolbar()->shownIcon(1), "assets/svg/del_on.svg") << "delete is active";
}

// The ticks and the result messages are those of one login: a page of the next login starts
// without them (a page made again within the login keeps them).
TEST_F(DeviceListPage, TicksAndMessagesBelongToOneLogin)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}});
    open();
    tick(rows[0].id);
    device_list::dialogTextList.append(InfoItem{"x", "old message"});
    // Destroys the page but not the static lists, so the next open() shows whether a new page
    // takes the ticks over.
    page.reset();
    open();
    EXPECT_EQ(device_list::_selectedIds, QList<qint64>{rows[0].id}) << "the same login";
    EXPECT_TRUE(table()->ticked(rowIndex(rows[0].id)));

    page.reset();
    // Disconnecting, creating a client and logging in together make the next login. The page is
    // destroyed first, so nothing of the old login is still using the client.
    await(creat_prisma::disconnectFromDatabase(), std::chrono::seconds(30));
    await(creat_prisma::createPrismaClient(creat_prisma::DatabaseConfig{}), std::chrono::seconds(30));
    login("1,3,4");
    open();
    EXPECT_TRUE(device_list::_selectedIds.isEmpty());
    EXPECT_TRUE(device_list::dialogTextList.isEmpty());
    EXPECT_FALSE(table()->ticked(rowIndex(rows[0].id)));
    EXPECT_EQ(page->toolbar()->shownIcon(1), "assets/svg/delete.svg") << "delete is not active";
    // With the old ticks gone there is nothing to delete, so both rows stay in the store.
    await(page->_delPrinter());
    EXPECT_EQ(storedDevices().size(), 2);
}

// Delete works on the account's own rows only, and only for an account with the right, checked
// in the action itself.
TEST_F(DeviceListPage, DeleteRemovesOnlyTheAccountsOwnDevicesAndNeedsTheRight)
{
    // leftOfOwn is how many of the account's own rows remain, and a null toast means that toasts
    // are not checked for that case.
    struct Case {
        const char *name;
        qint64 addDel;
        int leftOfOwn;
        const char *toast;
    };
    for (const Case &c : {Case{"with the right", 1, 0, nullptr}, Case{"without it", 0, 1, "noPermission"}}) {
        SCOPED_TRACE(c.name);
        orm::TbDevice foreign;
        foreign.groupId = 2; // a group the account does not see
        foreign.name = "elsewhere";
        foreign.model = "QL-203";
        const auto other = storeDevice(foreign);
        const auto own = usbDevices({{"own", "QL-203"}})[0];
        login("1,3,4", c.addDel);
        open();
        // Set by hand because the foreign row is not on the page and cannot be ticked there.
        // Delete must check each id against the account's groups and not rely on the list of
        // ticks.
        device_list::_selectedIds = {other.id, own.id};
        ToastService::clearRecord();

        await(page->_delPrinter());

        // The 1 is the foreign row, which stays in both cases: 1 + 0 with the right, 1 + 1 without
        // it.
        EXPECT_EQ(storedDevices().size(), 1u + c.leftOfOwn);
        EXPECT_EQ(storedDevices(whereId({other.id})).size(), 1)
            << "the other group's device stays";
        if (c.toast) {
            EXPECT_EQ(ToastService::toasts(), QStringList{t(c.toast)});
        }
        // The next case stores the same devices again, so the page, both rows and the simulated
        // printer go first. The filter may name a row already deleted; it simply matches nothing.
        page.reset();
        await(store()->tbDevice().deleteMany(whereId({other.id, own.id})));
        sim.removeDevice("own");
    }
}

// Ticks on a tab that is not shown are counted beside that tab's name.
TEST_F(DeviceListPage, TicksOnOtherTabsAreCountedBesideTheirTab)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}});
    orm::TbDevice net;
    net.groupId = 4;
    net.name = "kitchen";
    net.model = "QR-80";
    net.interface = 2;
    storeDevice(net);
    open();
    // Both ticks are made while the default tab is shown; the count beside its name is expected
    // only after another tab is selected.
    tick(rows[0].id);
    tick(rows[1].id);
    page->tabBar()->tabs()[2]->click();
    ASSERT_TRUE(testsupport::waitIdle());
    EXPECT_EQ(page->tabBar()->tabTitle(0), t("defaultGroupName") + " · " + translate("tickedOnTab", {{"count", 2}}));
    // tabTitle() gives the text and caption() is what the button shows; a title worked out but
    // never put on the button fails here.
    EXPECT_EQ(page->tabBar()->tabs()[0]->caption(), page->tabBar()->tabTitle(0));
    EXPECT_EQ(page->tabBar()->tabTitle(1), translate(page->tabs()[1].name)) << "no ticks there";
    EXPECT_EQ(page->tabBar()->tabTitle(2), translate(page->tabs()[2].name)) << "the shown tab, no ticks";
}

// The store cannot be reached during a refresh: the tabs and rows stay and the operator is told.
TEST_F(DeviceListPage, ARefreshWithoutTheDatabaseKeepsTheListAndSaysSo)
{
    usbDevices({{"a", "QL-203"}, {"b", "QL-203"}});
    open();
    ASSERT_EQ(page->tabs().size(), 3);
    // A local port on which nothing listens, so connecting fails without depending on another
    // machine.
    const int port = hosttest::unusedPort();
    orm::ConnectionSettings down;
    down.provider = orm::PrismaProvider::mysql;
    down.host = "127.0.0.1";
    down.port = port;
    down.database = "ostrand";
    down.user = "ostrand";
    // Holds the working client while the unreachable one is in its place; it is put back at the
    // end so that what follows has a store again.
    auto kept = store();
    orm::DataBaseInfo::setPrisma(std::make_shared<orm::AppPrismaClient>(down));
    ToastService::clearRecord();

    await(page->_refresh(), std::chrono::seconds(60));

    EXPECT_EQ(page->tabs().size(), 3);
    EXPECT_EQ(table()->deviceRowCount(), 2);
    EXPECT_EQ(HttpApi::printerAllList.size(), 2);
    EXPECT_FALSE(ToastService::loadingShown());
    const QStringList toasts = ToastService::toasts();
    ASSERT_EQ(toasts.size(), 1) << toasts.join(" | ").toStdString();
    // The message without a reason serves as the fixed beginning. The toast must start with it and
    // be longer, which shows that some reason was added.
    const QString prefix = translate("databaseUnreachable", {{"reason", ""}});
    EXPECT_TRUE(toasts[0].startsWith(prefix) && toasts[0].size() > prefix.size()) << toasts[0].toStdString();
    orm::DataBaseInfo::setPrisma(kept);
}

} // namespace
