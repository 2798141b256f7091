// Group administration: the list of every group, delete with the default USB group protected,
// and the add / edit dialog with its name checks and the grant of a new group.
#include "admin_fixture.h"

#include "devices/account/account_check.h"
#include "devices/group/add_group.h"
#include "devices/group/group_item.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/widget_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using namespace admintest;

namespace {

// Exercises group administration at two levels: the AddGroup page with its table, toolbar and
// ticked selection, and the GroupItem dialog that adds or edits one group, often built alone
// without the page. A typical test logs an account in, opens the page or an item, acts, and
// compares the toasts with rows read from the store afterwards. Login comes before the page is
// opened, because the toolbar depends on the current account. Groups are looked up by their stored
// name, as the ids of newly created ones are not fixed. The tests are parameterised and run
// through the instantiation at the end.
class GroupAdminTest : public AdminTest {
protected:
    // An open group dialog whose first load has finished.
    std::unique_ptr<AddGroup> openAdmin(int *doneCalls = nullptr)
    {
        // The pointer is copied into the callback, so a counter passed in must outlive the page;
        // without one the calls are only checked for their empty text.
        auto page = std::make_unique<AddGroup>([doneCalls](const QString &text) {
            EXPECT_TRUE(text.isEmpty());
            if (doneCalls)
                ++*doneCalls;
        });
        await(page->loadGroups());
        return page;
    }
    void tick(AddGroup &page, const QString &name)
    {
        // Searches the list the page has loaded, not the store, so a group created after
        // openAdmin() is not found and fails the test. The return right after setTicked() also
        // ends the walk over the state that call has just changed.
        for (const auto &g : page.state().groups)
            if (g.name == name)
                return page.setTicked(g, true);
        ADD_FAILURE() << "no group " << name.toStdString();
    }
    orm::TbGroup group(const QString &name)
    {
        // Reads the store anew on each call, so the row returned reflects what an action has just
        // written, while tick() sees only what the page holds. An unknown name fails the test and
        // gives an empty row.
        for (const auto &g : groups())
            if (g.name == name)
                return g;
        ADD_FAILURE() << "no group " << name.toStdString();
        return {};
    }
};

TEST_P(GroupAdminTest, ListsEveryGroupWhateverTheAccountsGroups)
{
    // The clerk's own list names only group 3, yet four groups are expected: this list does not
    // filter by the account.
    addAccount(QStringLiteral("clerk"), orm::user_type::user, QStringLiteral("3"));
    login(QStringLiteral("clerk"));
    auto page = openAdmin();
    EXPECT_EQ(names(page->state().groups),
              (QStringList{"defaultGroupName", "COM", "netGroupName", "broadcastGroup"}));
    ASSERT_EQ(page->table()->rowCount(), 4);
    EXPECT_EQ(page->table()->cell(0, 0), QStringLiteral("Default group")); // translated
    EXPECT_EQ(page->table()->cell(0, 1), QStringLiteral("USB"));
    EXPECT_EQ(page->table()->cell(2, 1), QStringLiteral("Ethernet"));
    EXPECT_EQ(page->table()->cell(3, 1), QStringLiteral("Broadcast"));

    page->table()->toggle(1);
    ASSERT_EQ(page->state().selection.size(), 1);
    EXPECT_EQ(page->state().selection.first().name, QStringLiteral("COM"));
    EXPECT_TRUE(page->table()->ticked(1));
    page->table()->toggle(1);
    EXPECT_TRUE(page->state().selection.isEmpty());

    // A plain user sees the groups but is offered no change, and the actions refuse it too.
    EXPECT_TRUE(page->toolbar()->entries().isEmpty());
    // With no toolbar entries there is nothing to click, so the action is called directly. It must
    // refuse by itself and not rely on the missing button.
    page->onToolbarTap(AddGroup::addKind);
    ASSERT_TRUE(testsupport::waitUntil([] { return ToastService::toasts().contains("You are not allowed to do this"); }));
    EXPECT_EQ(page->itemDialog(), nullptr);

    // The toolbar's entries, in order: add, edit, delete.
    login(QStringLiteral("admin"));
    // A new page is opened after the second login, because the existing one was opened for the
    // clerk and offered no entries.
    page = openAdmin();
    ASSERT_EQ(page->toolbar()->entries().size(), 3);
    page->toolbar()->tap(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->itemDialog() != nullptr; }));
    ASSERT_NE(page->itemDialog(), nullptr);
    auto *item = qobject_cast<GroupItem *>(page->itemDialog()->frame()->params().content);
    ASSERT_NE(item, nullptr);
    // No group in the item means it will add one; it starts with an empty name and the first type
    // selected.
    EXPECT_FALSE(item->group());
    EXPECT_EQ(item->state().type, 0);
    EXPECT_TRUE(item->state().name.isEmpty());
    page->itemDialog()->reject();
    // Row 1 is COM, which holds no devices, so the third toolbar entry can delete it. The tap only
    // starts the work, hence the wait for four groups to become three.
    page->table()->toggle(1);
    page->toolbar()->tap(2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->state().groups.size() == 3; }));
}

TEST_P(GroupAdminTest, DeleteRefusesAWholeSelectionHoldingTheDefaultUsbGroup)
{
    login(QStringLiteral("admin"));
    addGroup(QStringLiteral("spare"), orm::connection_kind::usb);
    auto page = openAdmin();
    tick(*page, QStringLiteral("spare"));
    tick(*page, QStringLiteral("defaultGroupName"));
    // The spare group alone could be deleted. Since the default group is ticked with it, neither
    // goes: four default groups plus the spare still make five, and both ticks stay so that the
    // operator can correct the selection.
    await(page->deleteSelected());
    EXPECT_EQ(ToastService::toasts(), QStringList{"The default USB group cannot be deleted"});
    EXPECT_EQ(groups().size(), 5);
    EXPECT_EQ(page->state().selection.size(), 2);
}

TEST_P(GroupAdminTest, DeleteRemovesEmptyGroupsAndRefusesGroupsThatHoldDevices)
{
    login(QStringLiteral("admin"));
    const auto spare = addGroup(QStringLiteral("spare"), orm::connection_kind::com);
    orm::TbDeviceCreateInput device;
    device.groupId = spare.id;
    device.name = QStringLiteral("till");
    device.model = QStringLiteral("QL-203");
    auto devices = store->tbDevice();
    await(devices.create(device));
    auto page = openAdmin();
    const qint64 comId = group(QStringLiteral("COM")).id;
    // Checked before the delete, so that the missing id at the end shows a removal and not a list
    // that never had it.
    ASSERT_TRUE(account(1)->groupIdList().contains(comId));
    tick(*page, QStringLiteral("spare"));
    // COM is empty and could go by itself; it is ticked to show that one group with a device holds
    // back the entire selection.
    tick(*page, QStringLiteral("COM"));
    await(page->deleteSelected());
    // Its device would be left as a row no tab shows: nothing of the selection is deleted.
    EXPECT_EQ(ToastService::toasts(), QStringList{"The group still holds 1 device(s); delete them first"});
    EXPECT_EQ(groups().size(), 5);
    EXPECT_EQ(page->state().selection.size(), 2);

    // Only COM stays ticked now, so the same call succeeds without a toast and the group with the
    // device remains.
    page->setTicked(group(QStringLiteral("spare")), false);
    ToastService::clearRecord();
    await(page->deleteSelected());
    EXPECT_TRUE(ToastService::toasts().isEmpty());
    EXPECT_EQ(names(groups()), (QStringList{"defaultGroupName", "netGroupName", "broadcastGroup", "spare"}));
    EXPECT_EQ(names(page->state().groups), names(groups()));
    EXPECT_TRUE(page->state().selection.isEmpty());
    // Deleting COM left the device of the spare group alone.
    EXPECT_EQ(await(devices.count()), 1);
    // The accounts' group lists lose the deleted id with the group.
    EXPECT_FALSE(account(1)->groupIdList().contains(comId));

    await(page->deleteSelected()); // nothing ticked: nothing happens
    EXPECT_EQ(groups().size(), 4);
}

TEST_P(GroupAdminTest, ChangesNeedAnAdministeringAccountAsTheStoreHoldsItNow)
{
    struct Case {
        const char *name;
        std::function<void(const orm::User &)> meanwhile; // what another copy did after the login
        QString toast;
        bool loginEnds;
    };
    // The first account is a plain user from the start; the other two log in as administrators and
    // lose that in the store afterwards. Their copy in memory still says administrator, so only a
    // check against the store can refuse them.
    const Case cases[] = {
        {"a plain user", [](const orm::User &) {}, "You are not allowed to do this", false},
        {"made a plain user meanwhile", [&](const orm::User &a) {
             orm::UserUpdateInput change;
             change.type = orm::setInt(orm::user_type::user);
             auto users = store->user();
             await(users.update(change, orm::UserWhereUniqueInput{a.id}));
         }, "You are not allowed to do this", false},
        {"deleted meanwhile", [&](const orm::User &a) {
             orm::UserWhereInput where;
             where.id = orm::intEquals(a.id);
             auto users = store->user();
             await(users.deleteMany(where));
         }, "Your account no longer exists; you have been logged out", true},
    };
    for (const Case &c : cases) {
        // The accounts pile up over the loop, so each is named after its case, with underscores
        // for the spaces.
        const QString name = QString::fromLatin1(c.name).replace(u' ', u'_');
        const bool plain = QString::fromLatin1(c.name) == "a plain user";
        addAccount(name, plain ? orm::user_type::user : orm::user_type::admin, QStringLiteral("1,2"));
        const orm::User who = login(name);
        c.meanwhile(who);
        int ended = 0;
        account_check::setAccountDeletedHandler([&ended] { ++ended; });
        auto page = openAdmin();
        const auto before = groups();

        ToastService::clearRecord();
        tick(*page, QStringLiteral("COM"));
        await(page->deleteSelected());
        EXPECT_EQ(ToastService::toasts(), QStringList{c.toast}) << c.name;
        EXPECT_EQ(groups(), before) << c.name;

        ToastService::clearRecord();
        // Built without the page, so the refusal must come from the dialog's own confirm and not
        // from the page's check.
        GroupItem item(std::nullopt, {});
        item.setName(QStringLiteral("Sneaked in"));
        EXPECT_FALSE(await(item.confirm())) << c.name;
        // value(0) gives an empty text when no toast was shown, so a missing toast fails the
        // comparison instead of reading past the end of the list.
        EXPECT_EQ(ToastService::toasts().value(0), c.toast) << c.name;
        EXPECT_EQ(groups(), before) << c.name;
        // Both the delete and the add were tried, and each reports a deleted account: two calls. A
        // plain user is refused but stays logged in, so the count is 0.
        EXPECT_EQ(ended, c.loginEnds ? 2 : 0) << c.name;
        // The handler holds a reference to a counter of this round, so it must go before the round
        // ends.
        account_check::setAccountDeletedHandler({});
    }
}

TEST_P(GroupAdminTest, TheDefaultGroupAndGroupsWithDevicesKeepTheirType)
{
    login(QStringLiteral("admin"));
    const auto spare = addGroup(QStringLiteral("spare"), orm::connection_kind::com);
    const auto empty = addGroup(QStringLiteral("empty"), orm::connection_kind::com);
    orm::TbDeviceCreateInput device;
    device.groupId = spare.id;
    device.name = QStringLiteral("till");
    device.model = QStringLiteral("QL-203");
    device.interface = orm::connection_kind::com;
    auto devices = store->tbDevice();
    await(devices.create(device));
    struct Case {
        orm::TbGroup group;
        QString toast; // empty: stored
    };
    // Each case asks for a change to Ethernet. The default group is refused for what it is, the
    // spare one because of its single device, and the empty one goes through, which shows that the
    // device and not the type causes the second refusal.
    const Case cases[] = {
        {group(QStringLiteral("defaultGroupName")), "The type of the default group cannot be changed"},
        {spare, "The type cannot change while the group holds 1 device(s)"},
        {empty, ""},
    };
    for (const Case &c : cases) {
        ToastService::clearRecord();
        GroupItem item(c.group, {});
        item.setType(orm::connection_kind::ethernet);
        EXPECT_EQ(await(item.confirm()), c.toast.isEmpty()) << c.group.name.toStdString();
        EXPECT_EQ(ToastService::toasts(), c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
        // Read from the store again: after a refusal the old type must still be there, not only
        // the toast.
        EXPECT_EQ(group(c.group.name).type, c.toast.isEmpty() ? orm::connection_kind::ethernet : c.group.type);
    }
    // The default group is protected by its id, whatever its type by now.
    orm::TbGroupUpdateInput retype;
    retype.type = orm::setInt(orm::connection_kind::com);
    auto handle = store->tbGroup();
    await(handle.update(retype, orm::TbGroupWhereUniqueInput{1}));
    auto page = openAdmin();
    tick(*page, QStringLiteral("defaultGroupName"));
    ToastService::clearRecord();
    await(page->deleteSelected());
    EXPECT_EQ(ToastService::toasts(), QStringList{"The default USB group cannot be deleted"});
    // Four default groups, the spare and the empty one: nothing was deleted.
    EXPECT_EQ(groups().size(), 6);
}

TEST_P(GroupAdminTest, AGroupAnotherCopyDeletedIsReportedAndTheListReloads)
{
    login(QStringLiteral("admin"));
    const auto spare = addGroup(QStringLiteral("spare"), orm::connection_kind::com);
    auto page = openAdmin();
    tick(*page, QStringLiteral("spare"));
    page->onToolbarTap(AddGroup::editKind);
    // The edit dialog does not have to be there as soon as the tap returns, so it is waited for
    // before its content is read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->itemDialog() != nullptr; }));
    auto *item = qobject_cast<GroupItem *>(page->itemDialog()->frame()->params().content);
    ASSERT_NE(item, nullptr);
    // Another copy deletes it while the dialog is open.
    orm::TbGroupWhereInput where;
    where.id = orm::intEquals(spare.id);
    auto handle = store->tbGroup();
    // Deleted through the store, so neither the page nor the open dialog knows of it until confirm
    // looks for the group.
    await(handle.deleteMany(where));
    item->setName(QStringLiteral("renamed"));
    EXPECT_TRUE(await(item->confirm())) << "nothing left to edit: the dialog closes";
    EXPECT_EQ(ToastService::toasts(), QStringList{"This group no longer exists"});
    // The page held five groups with the spare one. Its reload runs on its own, so the test waits
    // for four, and the tick on the vanished group must go with it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->state().groups.size() == 4; }));
    EXPECT_TRUE(page->state().selection.isEmpty());
    EXPECT_EQ(groups().size(), 4);
}

TEST_P(GroupAdminTest, EditOpensOnlyForExactlyOneTickedGroup)
{
    login(QStringLiteral("admin"));
    auto page = openAdmin();
    page->onToolbarTap(AddGroup::editKind);
    EXPECT_EQ(page->itemDialog(), nullptr);
    tick(*page, QStringLiteral("COM"));
    tick(*page, QStringLiteral("netGroupName"));
    page->onToolbarTap(AddGroup::editKind);
    EXPECT_EQ(page->itemDialog(), nullptr);

    // Two ticks become one, and the same action that was refused twice now opens the dialog,
    // filled from the group still ticked.
    page->setTicked(group(QStringLiteral("COM")), false);
    page->onToolbarTap(AddGroup::editKind);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->itemDialog() != nullptr; }));
    auto *item = qobject_cast<GroupItem *>(page->itemDialog()->frame()->params().content);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->state().name, QStringLiteral("netGroupName"));
    EXPECT_EQ(item->state().type, orm::connection_kind::ethernet);
    EXPECT_TRUE(item->typeBoxes()[2]->isChecked());

    // Saving in the edit dialog clears the selection and reloads the list.
    item->setName(QStringLiteral("Hall"));
    EXPECT_TRUE(await(item->confirm()));
    // An edit leaves the number of groups unchanged, so the new name is the real sign of the
    // reload; the size is tested first so that index 2 exists when it is read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->state().groups.size() == 4 &&
                                                    page->state().groups[2].name == QStringLiteral("Hall"); }));
    EXPECT_TRUE(page->state().selection.isEmpty());
    // A closed dialog may already be deleted or only hidden, and either counts as closed.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !page->itemDialog() || !page->itemDialog()->isVisible(); }));
}

TEST_P(GroupAdminTest, NewGroupNamesAreCheckedAgainstEveryStoredName)
{
    login(QStringLiteral("admin"));
    struct Case {
        QString name;
        QString toast;
    } cases[] = {
        {QString(), QStringLiteral("Please enter a group name")},
        {QStringLiteral("defaultGroupName"), QStringLiteral("This group name already exists")}, // the stored key
        {QStringLiteral("COM"), QStringLiteral("This group name already exists")},
    };
    // A fresh item per case keeps the previous name out. A refusal must leave the callback
    // uncalled, as that call would tell the page that something was stored.
    for (const Case &c : cases) {
        ToastService::clearRecord();
        int done = 0;
        GroupItem item(std::nullopt, [&done](const QString &) { ++done; });
        item.setName(c.name);
        EXPECT_FALSE(await(item.confirm())) << c.name.toStdString();
        EXPECT_EQ(ToastService::toasts(), QStringList{c.toast}) << c.name.toStdString();
        EXPECT_EQ(done, 0);
    }
    EXPECT_EQ(groups().size(), 4);
}

TEST_P(GroupAdminTest, NewGroupIsStoredAndGrantedToTheLoggedInAccount)
{
    // An administrator without any group, so the grant starts from an empty list and must produce
    // the bare id, without a comma in front.
    const auto clerk = addAccount(QStringLiteral("clerk"), orm::user_type::admin, QString());
    login(QStringLiteral("clerk"));
    int done = 0;
    GroupItem item(std::nullopt, [&done](const QString &text) {
        EXPECT_TRUE(text.isEmpty());
        ++done;
    });
    item.setName(QStringLiteral("Warehouse"));
    // Clicking the box, and not calling setType(), covers the link from the check boxes to the
    // state.
    item.typeBoxes()[3]->click();
    EXPECT_EQ(item.state().type, orm::connection_kind::broadcast);
    item.typeBoxes()[3]->click(); // a tap on the ticked box keeps its type
    EXPECT_TRUE(item.typeBoxes()[3]->isChecked());
    EXPECT_FALSE(item.typeBoxes()[0]->isChecked());
    ASSERT_TRUE(await(item.confirm()));
    EXPECT_EQ(done, 1);

    const auto stored = group(QStringLiteral("Warehouse"));
    EXPECT_EQ(stored.type, orm::connection_kind::broadcast);
    // The address range is stored as empty text: a column without a value would not compare equal
    // to an empty string.
    EXPECT_EQ(stored.ipStart, QString(""));
    EXPECT_EQ(stored.ipEnd, QString(""));
    // The account had no groups: the new one is its only group, stored and in effect.
    EXPECT_EQ(account(clerk.id)->groupIds, QString::number(stored.id));
    ASSERT_TRUE(orm::currentUser().has_value());
    EXPECT_EQ(orm::currentUser()->groupIds, QString::number(stored.id));
    // Log lines are written without being awaited, so the helper waits until one has arrived.
    EXPECT_EQ(operationLog(1), QStringList{LogsCode::dataBaseLogText(LogsCode::group, QStringLiteral("Warehouse"))});

    // A second account's list grows at its end.
    login(QStringLiteral("admin"));
    GroupItem second(std::nullopt, {});
    second.setName(QStringLiteral("Depot"));
    ASSERT_TRUE(await(second.confirm()));
    // The id is appended with a comma and the earlier ids keep their order: "1,2,3,4,6" followed
    // by a new group 9, for example, becomes "1,2,3,4,6,9".
    EXPECT_EQ(account(1)->groupIds, QStringLiteral("1,2,3,4,6,") + QString::number(group(QStringLiteral("Depot")).id));
}

TEST_P(GroupAdminTest, NewGroupKeepsAGrantTheAccountGotMeanwhile)
{
    login(QStringLiteral("admin"));
    // Another program grants the account a group after this one logged in.
    const auto elsewhere = addGroup(QStringLiteral("elsewhere"), orm::connection_kind::usb);
    // Written by direct SQL, so the current user in memory still has the old list. Appending the
    // new group to that copy would wipe out the grant; the list has to be read from the store at
    // the moment of saving.
    direct()->exec("UPDATE User SET group_ids = ? WHERE id = 1", {QStringLiteral("1,2,3,4,6,%1").arg(elsewhere.id)});
    GroupItem item(std::nullopt, {});
    item.setName(QStringLiteral("Depot"));
    ASSERT_TRUE(await(item.confirm()));
    const QString expected = QStringLiteral("1,2,3,4,6,%1,%2").arg(elsewhere.id).arg(group(QStringLiteral("Depot")).id);
    EXPECT_EQ(account(1)->groupIds, expected);
    // The current user takes over the merged list too, so the grant made elsewhere takes effect
    // here as well.
    EXPECT_EQ(orm::currentUser()->groupIds, expected);
}

TEST_P(GroupAdminTest, EditKeepsItsOwnNameAndAddressRangeButNotAnothersName)
{
    orm::TbGroupCreateInput row;
    row.name = QStringLiteral("Shop");
    row.type = orm::connection_kind::broadcast;
    row.ipStart = QStringLiteral("10.0.0.1");
    row.ipEnd = QStringLiteral("10.0.0.9");
    auto handle = store->tbGroup();
    const auto shop = await(handle.create(row));
    login(QStringLiteral("admin"));

    GroupItem rename(shop, {});
    rename.setName(QStringLiteral("COM"));
    EXPECT_FALSE(await(rename.confirm()));
    EXPECT_EQ(ToastService::toasts(), QStringList{"This group name already exists"});

    // The name is left as it was. The duplicate check must leave out the edited group itself, or
    // no group could be saved without a new name.
    GroupItem keep(shop, {});
    keep.setType(orm::connection_kind::ethernet);
    EXPECT_TRUE(await(keep.confirm()));
    const auto stored = group(QStringLiteral("Shop"));
    EXPECT_EQ(stored.type, orm::connection_kind::ethernet);
    // The type changes, but the range given at creation stays: the edit must not overwrite these
    // columns with the empty texts a new group gets.
    EXPECT_EQ(stored.ipStart, QString("10.0.0.1"));
    EXPECT_EQ(stored.ipEnd, QString("10.0.0.9"));
    EXPECT_EQ(groups().size(), 5);
    EXPECT_EQ(account(1)->groupIds, QStringLiteral("1,2,3,4,6")); // an edit grants nothing
}

TEST_P(GroupAdminTest, TheNameTakesAtMostSixteenCharacters)
{
    GroupItem item(std::nullopt, {});
    // Twenty-one letters are typed, a to u; the sixteenth is p, and the rest are dropped in the
    // field as well as in the state.
    QTest::keyClicks(item.nameInput()->field(), QStringLiteral("abcdefghijklmnopqrstu"));
    EXPECT_EQ(item.state().name, QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(item.nameInput()->field()->text(), QStringLiteral("abcdefghijklmnop"));
}

TEST_P(GroupAdminTest, AStoreFailureLeavesTheDialogOpen)
{
    login(QStringLiteral("admin"));
    orm::DataBaseInfo::reset(); // a client without a database: every operation raises
    int done = 0;
    GroupItem item(std::nullopt, [&done](const QString &) { ++done; });
    item.setName(QStringLiteral("Lost"));
    EXPECT_FALSE(await(item.confirm()));
    EXPECT_EQ(done, 0);
    // The operator is told, with the store's reason; the busy sign is gone again.
    ASSERT_EQ(ToastService::toasts().size(), 1);
    // Only the start is compared, because the rest is the store's own reason. The message speaks
    // of reading: confirm has to look things up before it writes, and the first of those
    // operations already fails.
    EXPECT_TRUE(ToastService::toasts().first().startsWith("The data could not be read: ")) << ToastService::toasts().first().toStdString();
    EXPECT_FALSE(ToastService::loadingShown());
    orm::DataBaseInfo::setPrisma(store);
    EXPECT_EQ(groups().size(), 4);
}

TEST_P(GroupAdminTest, AFailedWriteIsToldWithItsReasonAndNothingIsLost)
{
    login(QStringLiteral("admin"));
    // Reads still work with these triggers in place, so the checks in confirm pass and the failure
    // falls on the write. The message therefore says "saved" where the test before has "read".
    refuseWrites(QStringLiteral("tb_group"));
    int done = 0;
    GroupItem item(std::nullopt, [&done](const QString &) { ++done; });
    item.setName(QStringLiteral("Lost"));
    EXPECT_FALSE(await(item.confirm()));
    EXPECT_EQ(done, 0);
    ASSERT_EQ(ToastService::toasts().size(), 1);
    EXPECT_TRUE(ToastService::toasts().first().startsWith("The data could not be saved: ")) << ToastService::toasts().first().toStdString();
    EXPECT_FALSE(ToastService::loadingShown());
    EXPECT_EQ(item.state().name, QStringLiteral("Lost")) << "what was typed stays";
    EXPECT_EQ(groups().size(), 4);
    // The grant belongs to the new group, so the account's list must not change when the group
    // could not be stored.
    EXPECT_EQ(account(1)->groupIds, QStringLiteral("1,2,3,4,6"));

    // The same triggers also refuse deletes, so the page's own path is tried too; it can still
    // load its list, as that only reads.
    auto page = openAdmin();
    tick(*page, QStringLiteral("COM"));
    ToastService::clearRecord();
    await(page->deleteSelected());
    ASSERT_EQ(ToastService::toasts().size(), 1);
    EXPECT_TRUE(ToastService::toasts().first().startsWith("The data could not be saved: "));
    EXPECT_EQ(groups().size(), 4);
}

TEST_P(GroupAdminTest, TheDialogsCloseIconCallsOnDoneAndCloses)
{
    QWidget window;
    window.show();
    int done = 0;
    QPointer<WidgetDialog> dialog = AddGroup::show(&window, [&done](const QString &) { ++done; });
    ASSERT_TRUE(dialog);
    // This dialog has no button row, which leaves the icon as its way to close from the frame.
    EXPECT_TRUE(dialog->frame()->buttonRow() == nullptr);
    ASSERT_NE(dialog->frame()->closeButton(), nullptr);
    QTest::mouseClick(dialog->frame()->closeButton(), Qt::LeftButton);
    // The callback runs within the click itself, so it is checked without waiting; the closing may
    // take longer.
    EXPECT_EQ(done, 1);
    // Closing may delete the dialog, which sets the pointer to null, so that is tested before the
    // pointer is used.
    EXPECT_TRUE(testsupport::waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
}

} // namespace

// The TEST_P bodies above are only patterns; they run once the suite is instantiated with its
// parameters, which this macro does.
STORE_INSTANTIATE(GroupAdminTest);
