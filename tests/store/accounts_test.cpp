// The stored side of the login and the device list: the password check with its one-time
// replacement of a legacy clear-text password, and the groups and devices an account sees.
#include "store_fixture.h"

#include "orm/account_password.h"
#include "orm/device_rows.h"
#include "orm/password_verifier.h"

#include <gmock/gmock.h>

using namespace orm;
using storetest::StoreTest;

namespace {

class AccountsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db = migratedClient();
    }

    User account(const char *name)
    {
        UserWhereInput byName;
        byName.userName = textEquals(name);
        auto found = await(db->user().findFirst(byName));
        EXPECT_TRUE(found.has_value()) << name;
        return found.value_or(User{});
    }

    std::shared_ptr<AppPrismaClient> db;
};

TEST_P(AccountsTest, VerifierPasswordsAreCheckedAsThey)
{
    const User admin = account("admin");
    const auto accepted = await(account_password::checkLogin(db, admin, "804972"));
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(*accepted, admin) << "a verifier is not rewritten";
    EXPECT_FALSE(await(account_password::checkLogin(db, admin, "804973")).has_value());
}

TEST_P(AccountsTest, LegacyClearTextIsReplacedAtTheFirstLogin)
{
    // An account as an earlier version stored it.
    auto d = direct();
    d->exec("INSERT INTO User (userName, password, model, type, add_del_flag, edit_flag, group_ids) "
            "VALUES ('legacy', 'plain-123', '', 2, 0, 0, '1')");
    const User before = account("legacy");
    EXPECT_FALSE(await(account_password::checkLogin(db, before, "plain-12")).has_value());
    EXPECT_EQ(account("legacy").password, QString("plain-123")) << "a refused login changes nothing";

    const auto accepted = await(account_password::checkLogin(db, before, "plain-123"));
    ASSERT_TRUE(accepted.has_value());
    const User after = account("legacy");
    EXPECT_EQ(*accepted, after);
    EXPECT_TRUE(password_verifier::isVerifier(after.password));
    EXPECT_FALSE(after.password.contains("plain-123"));
    // From now on only the verifier counts: the old clear text works as a password, not as a value.
    EXPECT_TRUE(await(account_password::checkLogin(db, after, "plain-123")).has_value());
    EXPECT_EQ(account("legacy").password, after.password);
}

TEST_P(AccountsTest, DeviceListHoldsTheAccountsGroupsAndTheirDevices)
{
    auto add = [this](const char *name, qint64 group, std::optional<qint64> updated) {
        TbDeviceCreateInput c;
        c.name = name;
        c.model = "M";
        c.groupId = group;
        c.updateTime = updated;
        await(db->tbDevice().create(c));
    };
    add("usb-old", 1, 100);
    add("net", 4, 300);
    add("usb-never", 1, std::nullopt);
    add("hidden", 6, 500); // group 6 is not among the account's groups
    add("orphan", 9, 400); // no such group

    User account;
    account.groupIds = "4,1,2,9";
    const device_rows::DeviceList list = await(device_rows::load(db, account));
    QStringList names;
    for (const TbDevice &d : list.devices)
        names.append(d.name);
    EXPECT_EQ(names, QStringList({"orphan", "net", "usb-old", "usb-never"}));

    ASSERT_EQ(list.groups.size(), 2) << "groups 2 and 9 do not exist";
    EXPECT_EQ(list.groups[0].group.id, 1);
    EXPECT_EQ(list.groups[1].group.id, 4);
    EXPECT_EQ(list.groups[0].devices, QList<qsizetype>({2, 3}));
    EXPECT_EQ(list.groups[1].devices, QList<qsizetype>({1}));

    User noGroups;
    noGroups.groupIds = "";
    const auto empty = await(device_rows::load(db, noGroups));
    EXPECT_TRUE(empty.devices.isEmpty());
    EXPECT_TRUE(empty.groups.isEmpty());
}

TEST_P(AccountsTest, LongDeviceListsComeNewestFirstAcrossReloads)
{
    // Enough rows that putting them in order moves them along long cycles; many equal times
    // (kept in the order of their ids) and never connected devices (last). The list is loaded
    // again after rows were added and after most were deleted: each load starts from the size
    // of the one before, and a long list is read in several parts at once.
    auto d = direct();
    auto insert = [&d](int from, int to) {
        d->exec("BEGIN");
        for (int i = from; i < to; ++i) {
            const QVariant time = i % 7 == 0 ? QVariant() : QVariant::fromValue<qlonglong>((i * 37) % 50);
            d->exec("INSERT INTO tb_device (group_id, name, model, interface, update_time) VALUES (?, ?, 'M', 0, ?)",
                    {QVariant::fromValue<qlonglong>(i % 2 ? 4 : 1), QStringLiteral("d%1").arg(i), time});
        }
        d->exec("COMMIT");
    };
    auto expected = [&d] {
        QList<QVariantMap> rows = d->rows("SELECT id, name, update_time FROM tb_device");
        std::stable_sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
            const bool aNever = a["update_time"].isNull(), bNever = b["update_time"].isNull();
            if (aNever != bNever)
                return bNever;
            if (!aNever && a["update_time"].toLongLong() != b["update_time"].toLongLong())
                return a["update_time"].toLongLong() > b["update_time"].toLongLong();
            return a["id"].toLongLong() < b["id"].toLongLong();
        });
        QStringList names;
        for (const QVariantMap &row : rows)
            names.append(row["name"].toString());
        return names;
    };
    User account;
    account.groupIds = "1,4";
    auto check = [&] {
        const device_rows::DeviceList list = await(device_rows::load(db, account));
        QStringList names;
        for (const TbDevice &device : list.devices)
            names.append(device.name);
        EXPECT_EQ(names, expected());
        ASSERT_EQ(list.groups.size(), 2);
        for (const device_rows::GroupDevices &g : list.groups)
            for (qsizetype i : g.devices)
                EXPECT_EQ(list.devices[i].groupId, g.group.id);
        EXPECT_EQ(list.groups[0].devices.size() + list.groups[1].devices.size(), list.devices.size());
    };
    insert(0, 300);
    check();
    insert(300, 700);
    check();
    // A list long enough to be read in parts (from the load after the first long one on).
    insert(700, 4000);
    check();
    check();
    d->exec("DELETE FROM tb_device WHERE id % 10 <> 3");
    check();
}

STORE_INSTANTIATE(AccountsTest);

} // namespace
