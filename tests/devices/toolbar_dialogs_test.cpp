// The dialogs the device list opens: group administration and a model's configuration without
// a printer.
#include "device_list_fixture.h"

#include "devices/add_printer/add_printer.h"
#include "devices/group/add_group.h"
#include "devices/model_config/add_printer_without_connect.h"

#include <gtest/gtest.h>

namespace {

using devicestest::DeviceListTest;

// Opens dialogs from the device list page the way an operator does, through its buttons and
// toolbar, and checks what each receives and what closing it does to the list. tapToolbar() or a
// button click starts a dialog, and formDialog() then finds it among the application's windows by
// the type of its content. The page must be open first, and the login made before that decides
// which toolbar entries exist.
class ToolbarDialogs : public DeviceListTest {
protected:
    // The open form dialog whose content is a T.
    template <class T> static std::pair<WidgetDialog *, T *> formDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<WidgetDialog *>(w);
            // A closed dialog can stay among the top level widgets until it is deleted, so hidden
            // ones are passed over.
            if (!dialog || !dialog->isVisible())
                continue;
            if (auto *content = qobject_cast<T *>(dialog->frame()->params().content))
                return {dialog, content};
        }
        return {nullptr, nullptr};
    }
    static int tapToolbar(DeviceList *page, int kind)
    {
        // The toolbar is tapped by position among the visible entries, not by kind. If only kinds
        // 3 and 4 are visible, kind 4 is entry 1.
        int entry = 0;
        for (const IconText &item : page->toolbarItems()) {
            if (!item.visible)
                continue;
            if (item.kind == kind) {
                page->toolbar()->tap(entry);
                return entry;
            }
            ++entry;
        }
        // Marks the test as failed without stopping it; the caller's check for a null dialog ends
        // it.
        ADD_FAILURE() << "no visible toolbar entry of kind " << kind;
        return -1;
    }
};

TEST_F(ToolbarDialogs, TheGroupDialogsCloseIconClosesItAndRefreshesTheList)
{
    open();
    page->addGroupButton()->click();
    auto [dialog, content] = formDialog<AddGroup>();
    ASSERT_NE(dialog, nullptr);
    // The dialog may be deleted as it closes, so the wait below accepts either a null pointer or a
    // hidden dialog.
    QPointer<WidgetDialog> watched(dialog);

    const int loads = page->finishedLoads();
    // Calls the handler behind the close icon directly, with no mouse event.
    dialog->frame()->params().onClose();
    reloaded(loads);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !watched || !watched->isVisible(); }));
    EXPECT_EQ(page->tabs().size(), 3);
}

TEST_F(ToolbarDialogs, TheTestAdministratorOpensTheModelDialog)
{
    // Has no add right, so the entry tapped below comes from the account type alone.
    login("1", 0, orm::user_type::testAdmin);
    open();
    tapToolbar(page.get(), DeviceList::viewDeviceConfigKind);
    auto [dialog, content] = formDialog<AddPrinterWithoutConnect>();
    ASSERT_NE(dialog, nullptr);
    dialog->close();
}

} // namespace

namespace {

class AddPrinterDialog : public ToolbarDialogs {};

TEST_F(AddPrinterDialog, OpensForTheGroupOfTheShownTab)
{
    open();
    // Tab 2 is the group with id 4, so the expected groupId tells a group id from a tab index.
    page->selectTab(2);
    tapToolbar(page.get(), DeviceList::addKind);
    auto [dialog, content] = formDialog<AddPrinter>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(content->info().groupId, 4);
    EXPECT_EQ(content->info().name, "");
    EXPECT_EQ(content->info().model, "");
    dialog->close();
}

TEST_F(AddPrinterDialog, ASuccessfulAddRefreshesTheList)
{
    sim.addDevice(simUsb("a", "QL-203"));
    open();
    tapToolbar(page.get(), DeviceList::addKind);
    auto [dialog, content] = formDialog<AddPrinter>();
    ASSERT_NE(dialog, nullptr);
    // The group choices arrive after the dialog is shown, so confirm() waits until there is a
    // group to add to.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !content->state().groupItem.isEmpty(); }));
    const int loads = page->finishedLoads();
    EXPECT_TRUE(testsupport::await(content->confirm(), std::chrono::seconds(30)));
    reloaded(loads);
    ASSERT_EQ(table()->deviceRowCount(), 1);
    EXPECT_EQ(table()->deviceItem(0)->deviceRecord.sn, "SN-a");
}

TEST_F(AddPrinterDialog, WithoutTabsTheDialogGetsNoGroup)
{
    login("");
    open();
    tapToolbar(page.get(), DeviceList::addKind);
    auto [dialog, content] = formDialog<AddPrinter>();
    ASSERT_NE(dialog, nullptr);
    // No tab means no group to pass on: the dialog still opens, with 0 in place of an id.
    EXPECT_EQ(content->info().groupId, 0);
    dialog->close();
}

} // namespace
