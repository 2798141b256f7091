// The one-key USB connect and the open of a device, against the account and the rows as the
// store holds them: the add right, the account's own groups, a version read that gives nothing
// and a device another copy of the program deleted.
#include "device_list_fixture.h"

#include "devices/account/account_check.h"
#include "devices/device_list/device_connect.h"

#include <gtest/gtest.h>

namespace {

using devicestest::DeviceListTest;
using testsupport::await;

class StoreHeldConnect : public DeviceListTest {
protected:
    // What another copy of the program changed in the logged-in account's row.
    void storeAccount(qint64 addDel, const QString &groupIds)
    {
        orm::UserUpdateInput change;
        change.addDelFlag = orm::setInt(addDel);
        change.groupIds = orm::setText(groupIds);
        await(store()->user().update(change, orm::UserWhereUniqueInput{1}));
    }
};

TEST_F(StoreHeldConnect, OneKeyNeedsTheAddRightAsTheStoreHoldsIt)
{
    sim.addDevice(simUsb("a", "QL-203"));
    storeAccount(0, QStringLiteral("1,3,4")); // taken away after the login
    open();
    const int before = page->finishedActions();
    page->oneKeyButton()->click();
    finished(before);
    EXPECT_EQ(ToastService::toasts().last(), t("noPermission"));
    EXPECT_TRUE(storedDevices().isEmpty()) << "no printer created";
    EXPECT_TRUE(sim.requests("PrinterOpen").empty());
    EXPECT_FALSE(ToastService::loadingShown());
}

TEST_F(StoreHeldConnect, OneKeyUsesTheFirstUsbGroupAmongTheAccountsOwnGroups)
{
    const auto mine = storeGroup(QStringLiteral("my USB"), orm::connection_kind::usb);
    storeAccount(1, QStringLiteral("3,%1").arg(mine.id)); // not the default group 1
    sim.addDevice(simUsb("a", "QL-203"));
    open();
    const int before = page->finishedActions();
    page->oneKeyButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return HttpApi::connectIdsList.size() == 1; }, std::chrono::seconds(20)));
    finished(before);
    const auto rows = storedDevices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].groupId, mine.id);
    EXPECT_EQ(await(device_list::getFirstUsbGroupId()), mine.id);

    storeAccount(1, QStringLiteral("3"));
    ASSERT_TRUE(await(account_check::storedAccount()).has_value());
    EXPECT_EQ(await(device_list::getFirstUsbGroupId()), -1) << "no USB group of its own";
}

TEST_F(StoreHeldConnect, AVersionReadThatGivesNothingKeepsTheStoredVersion)
{
    auto spec = simUsb("a", "QL-203");
    spec.version = "";
    sim.addDevice(spec);
    orm::TbDevice row;
    row.groupId = 1;
    row.name = "counter";
    row.model = "QL-203";
    row.sn = QString::fromStdString(spec.sn);
    row.version = "2.0.7";
    const auto stored = storeDevice(row);
    open();
    connectTicked({stored.id});
    ASSERT_TRUE(HttpApi::connectIdsList.contains(stored.id));
    const auto rows = storedDevices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].version, QString("2.0.7"));
    EXPECT_TRUE(rows[0].updateTime.has_value()) << "the connect time is still stored";
}

TEST_F(StoreHeldConnect, ADeviceAnotherCopyDeletedIsReportedAndNotOpened)
{
    const auto rows = usbDevices({{"a", "QL-203"}, {"b", "QL-203"}});
    open();
    tick(rows[0].id);
    tick(rows[1].id);
    // Another copy deletes one of them while this list still shows it.
    orm::TbDeviceWhereInput gone;
    gone.id = orm::intEquals(rows[0].id);
    await(store()->tbDevice().deleteMany(gone));
    const int before = page->finishedActions();
    page->connectButton()->click();
    finished(before);
    const auto items = dialogItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].label, rows[0].name);
    EXPECT_EQ(items[0].message, t("deviceDeleted"));
    EXPECT_EQ(HttpApi::connectIdsList, QList<qint64>{rows[1].id}) << "the other device still connects";
    EXPECT_TRUE(HttpApi::pendingPrinterIdMap.isEmpty());
    EXPECT_EQ(openAtService(), 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return rowIndex(rows[0].id) < 0; })) << "the list reloads without it";
}

} // namespace
