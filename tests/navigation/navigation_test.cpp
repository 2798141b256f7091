// The settings navigation: pages in their places, the menu following the batch, the model
// configuration and the resolution chosen on batch changes, the automatic reads on entry.
#include "navigation_fixture.h"

#include "home/navigation_menu.h"

#include "core/tool/config/system_config.h"
#include "system_setting/parameter_type/parameter_type_bloc.h"
#include "ui_kit/menu_list.h"

#include <QStackedWidget>

namespace navtest {
namespace {

// Names the model of the batch configuration; "none" means that no configuration is selected.
std::string modelInUse()
{
    const auto &config = system_config::batchPrinterConfig();
    return config ? (*config)["ModelName"].get<std::string>() : "none";
}

TEST_F(NavigationTest, PagesAreBuiltWhenFirstShownAndKept)
{
    SystemParameterNavigation &nav = makeShell();
    EXPECT_EQ(built, 1) << "only the device list is shown at the start";
    EXPECT_TRUE(nav.pageBuilt(navigation_menu::deviceList));
    EXPECT_FALSE(nav.pageBuilt(navigation_menu::functionTest));
    // A page built after a printer was connected starts from that printer's model.
    connectDevice("a", 1, "QL-203", 203);
    announce();
    nav.onMenuSelect(navigation_menu::functionTest);
    EXPECT_EQ(built, 2);
    EXPECT_TRUE(nav.pageBuilt(navigation_menu::functionTest));
    EXPECT_EQ(nav.currentPageIndex(), int(navigation_menu::functionTest));
    // The label shows the name handed to the factory, so this proves that the index led to the
    // right page.
    EXPECT_EQ(qobject_cast<QLabel *>(nav.page(navigation_menu::functionTest))->text(), "functionTest");
    nav.onMenuSelect(navigation_menu::deviceList);
    nav.onMenuSelect(navigation_menu::functionTest);
    EXPECT_EQ(built, 2) << "a page is built once and kept";
}

TEST_F(NavigationTest, EveryEntryHasItsPageAndTheMenuStartsWithoutPrinter)
{
    SystemParameterNavigation &nav = makeShell();
    EXPECT_EQ(nav.visibleNames(), kWithoutPrinter);
    QStringList shownByMenu;
    for (const MenuMap &m : nav.menuList()->menus())
        shownByMenu << m.name;
    EXPECT_EQ(shownByMenu, kWithoutPrinter) << "the menu list draws the visible entries";
    EXPECT_EQ(nav.selectedIndex(), 0);
    EXPECT_EQ(nav.currentPageIndex(), 0);
    // Asking for a page builds it when it does not exist yet. The loop thus raises the count from
    // the one page built at the start to eleven, without building the device list twice.
    for (const MenuMap &entry : nav.menuAllList()) {
        auto *page = qobject_cast<QLabel *>(nav.page(entry.index));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->text(), entry.name) << "page position = entry index";
        EXPECT_EQ(entry.page.data(), page);
        // Every page finds the one state holder of its navigation.
        EXPECT_EQ(ParameterTypeBloc::of(page), nav.parameterTypeBloc());
    }
    EXPECT_EQ(built, 11) << "each page once";
    ASSERT_NE(nav.parameterTypeBloc(), nullptr);
    // A widget outside the navigation has no state holder to find, and the lookup gives null.
    QWidget outside;
    EXPECT_EQ(ParameterTypeBloc::of(&outside), nullptr);
}

TEST_F(NavigationTest, OneDeviceSelectsItsModelReadsTheResolutionAndOffersItsPages)
{
    SystemParameterNavigation &nav = makeShell();
    connectDevice("a", 1, "QL-203", 300);
    announce();
    EXPECT_EQ(modelInUse(), "QL-203");
    EXPECT_EQ(HttpApi::connectedPrinterDpi, "300");
    EXPECT_EQ(nav.visibleNames(), kEverything);
    EXPECT_TRUE(batchChanges().isEmpty()) << "the first size seen is not announced as a change";
    // The message shows the first step, from -1 (no size seen) to 1. This step selects the model
    // but is not announced as a change.
    EXPECT_TRUE(logMessages().contains("menu 监听打印机数量变化 ((event): 1,_connectedPrinterCount已连接数量为-1"));
    EXPECT_TRUE(logMessages().contains("menu 监听打印机数量变化 connectedPrinterDpi-》300"));

    // The same size again changes nothing and reads nothing.
    sim.clearRecords();
    announce();
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 0u);
    EXPECT_TRUE(batchChanges().isEmpty());
}

TEST_F(NavigationTest, TheModelIsChosenOnlyWhenTheBatchStopsBeingEmpty)
{
    // The sizes run 1, 2, 1. The model is chosen at the first step only, while the later sizes are
    // announced as changes, which gives "2", "1".
    SystemParameterNavigation &nav = makeShell();
    connectDevice("a", 1, "QL-203", 300);
    announce();
    connectDevice("b", 2, "QL-300", 203);
    announce();
    EXPECT_EQ(modelInUse(), "QL-203");
    EXPECT_FALSE(nav.visibleNames().contains("printerInfo")) << "two devices: no printer information";
    EXPECT_TRUE(nav.visibleNames().contains("portSet"));

    // The first device goes: the model stays, the resolution is read from the device now first.
    HttpApi::forgetConnection(1);
    announce();
    EXPECT_EQ(modelInUse(), "QL-203");
    // 203 belongs to the second device, a QL-300, although the model in use is still the QL-203 of
    // the device that left.
    EXPECT_EQ(HttpApi::connectedPrinterDpi, "203");
    EXPECT_EQ(nav.visibleNames(), kEverything) << "the first model's menu";
    EXPECT_EQ(batchChanges(), names({"2", "1"}));
}

TEST_F(NavigationTest, AnEmptyBatchShowsTheDeviceListAndTheMenuWithoutPrinter)
{
    SystemParameterNavigation &nav = makeShell();
    connectDevice("a", 1, "QL-203", 300);
    announce();
    // Moves away from the device list first, since otherwise the return to it could not be seen.
    nav.menuList()->onTapNav(navigation_menu::logs);
    ASSERT_EQ(nav.currentPageIndex(), navigation_menu::logs);
    HttpApi::forgetConnection(1);
    announce();
    EXPECT_EQ(nav.currentPageIndex(), 0);
    EXPECT_EQ(nav.selectedIndex(), 0);
    EXPECT_EQ(nav.menuList()->selectedIndex(), 0) << "the menu marks the device list";
    EXPECT_EQ(nav.visibleNames(), kWithoutPrinter);
    EXPECT_EQ(HttpApi::connectedPrinterDpi, "300") << "the resolution keeps its last value";
    EXPECT_EQ(batchChanges(), names({"0"}));
}

TEST_F(NavigationTest, WithoutTheEditRightNoPageThatWritesToDevices)
{
    // Replaces the account from SetUp before the navigation is built. A full model is connected
    // below, so the short menu comes from the missing right alone.
    orm::setCurrentUser(account(0));
    SystemParameterNavigation &nav = makeShell();
    connectDevice("a", 1, "QL-203", 300);
    announce();
    // Not even the automatic settings, which write to the devices too.
    QStringList expected = kWithoutPrinter;
    expected.removeAll("AutoSet");
    EXPECT_EQ(nav.visibleNames(), expected);
}

TEST_F(NavigationTest, ResolutionReadFailuresAndModelsWithoutEntry)
{
    SystemParameterNavigation &nav = makeShell();
    // Refuses one resolution read and lets later ones through.
    zuno_sim::ScriptRule refuse;
    refuse.funcname = "WriteAndReadData_Value_Key";
    refuse.code = 1001;
    refuse.times = 1;
    sim.addRule(refuse);
    connectDevice("a", 1, "QL-203", 300);
    // An old value is planted so that the check can tell a cleared resolution from one that was
    // left untouched.
    HttpApi::connectedPrinterDpi = QStringLiteral("600");
    announce();
    EXPECT_EQ(HttpApi::connectedPrinterDpi, "") << "a failed read leaves no resolution";
    EXPECT_EQ(nav.visibleNames(), kEverything) << "the size is still recorded and the menu recomputed";

    // A model without a configuration entry: nothing is selected, nothing is sent.
    HttpApi::forgetConnection(1);
    // The batch has to be empty in between, because a model is chosen only when the size leaves
    // zero or is the first one seen.
    announce();
    connectDevice("b", 2, "QL-999", 300);
    // Cleared after connecting, so that just the requests caused by the announcement are counted.
    sim.clearRecords();
    announce();
    EXPECT_EQ(modelInUse(), "none");
    EXPECT_EQ(HttpApi::connectedPrinterDpi, "");
    // Without a configuration entry there is no resolution item to read, so no request goes out.
    EXPECT_EQ(sim.requests("WriteAndReadData_Value_Key").size(), 0u);
    EXPECT_EQ(nav.visibleNames(), kWithoutPrinter);
}

TEST_F(NavigationTest, SizesAreHandledOneAtATimeInArrivalOrder)
{
    SystemParameterNavigation &nav = makeShell();
    // Holds back the answer to the resolution read until release(), which keeps the first size in
    // progress while a second one arrives.
    zuno_sim::ScriptRule hold;
    hold.funcname = "WriteAndReadData_Value_Key";
    hold.hold = true;
    const int rule = sim.addRule(hold);
    connectDevice("a", 1, "QL-203", 300);
    // The fixture's announce() would wait for the size to be handled, which cannot happen while
    // the read is held.
    HttpApi::announceBatchSize();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.ruleHits(rule) == 1; }));
    // The device goes while its resolution is being read.
    HttpApi::forgetConnection(1);
    HttpApi::announceBatchSize();
    // Gives the second size time to be handled too early, should the order not be kept.
    testsupport::pumpEvents(std::chrono::milliseconds(20));
    // One size is waiting for its read and the other is queued behind it.
    EXPECT_EQ(nav.pendingCounts(), 2);
    EXPECT_EQ(nav.lastConnectedCount(), -1) << "the first size is not recorded before its read ends";
    sim.release(rule);
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav.pendingCounts() == 0; }));
    EXPECT_EQ(nav.lastConnectedCount(), 0);
    // The read that was under way still delivers its value, although the device has left the batch
    // by then.
    EXPECT_EQ(HttpApi::connectedPrinterDpi, "300");
    EXPECT_EQ(nav.visibleNames(), kWithoutPrinter);
    EXPECT_EQ(batchChanges(), names({"0"})) << "1 then 0: the change to 0 is announced after the read";
}

TEST_F(NavigationTest, AModelChosenWithoutPrinterShowsItsMenuUntilTheNextRedraw)
{
    SystemParameterNavigation &nav = makeShell();
    // No device is connected in this test. Choosing a model by name is enough to select its
    // configuration and open its full menu.
    HttpApi::readPrinterConfigCount.add(QStringLiteral("QL-203"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav.visibleNames() == kEverything; }))
        << nav.visibleNames().join(",").toStdString();
    EXPECT_EQ(modelInUse(), "QL-203");

    HttpApi::readPrinterConfigCount.add(QStringLiteral("QL-300"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return modelInUse() == "QL-300"; }));
    // This model enables the basic settings only; adminTools appears because there is a
    // configuration at all.
    EXPECT_EQ(nav.visibleNames(), names({"user", "deviceList", "basicSet", "adminTools", "AutoSet", "logs", "help"}));

    // An unknown name clears the selection instead of keeping the previous model.
    HttpApi::readPrinterConfigCount.add(QStringLiteral("QL-999"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return modelInUse() == "none"; }));
    EXPECT_EQ(nav.visibleNames(), kWithoutPrinter);

    // An empty batch redraws the navigation: the connected rule applies again.
    HttpApi::readPrinterConfigCount.add(QStringLiteral("QL-203"));
    // Waits for the full menu first, so that the short one afterwards is known to come from the
    // announcement of size 0.
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav.visibleNames() == kEverything; }));
    announce();
    EXPECT_EQ(nav.visibleNames(), kWithoutPrinter);
}

TEST_F(NavigationTest, ChoosingTheBasicOrPortSettingsStartsTheirAutomaticReadAfterTheNextFrame)
{
    SystemParameterNavigation &nav = makeShell();
    // Visits every page in index order and empties the trigger list each time, so a read is
    // charged to the entry that caused it.
    for (int index = 0; index < navigation_menu::pageCount; ++index) {
        triggers->clear();
        nav.menuList()->onTapNav(index);
        EXPECT_EQ(nav.currentPageIndex(), index);
        EXPECT_EQ(nav.selectedIndex(), index);
        // The tap switches the page at once but puts off the read. The list must still be empty
        // here and is checked again after events have been processed.
        EXPECT_TRUE(triggers->isEmpty()) << "not before the next frame, entry " << index;
        testsupport::pumpEvents(std::chrono::milliseconds(10));
        const bool reads = index == navigation_menu::basicSet || index == navigation_menu::portSet;
        // (Two empty lists of plain values are not compared: Qt 6.4 passes their null data to
        // memcmp, which the undefined-behaviour sanitizer stops at.)
        if (reads) {
            // Exactly one read, for the page just chosen.
            EXPECT_EQ(*triggers, QList<int>{index}) << "entry " << index;
        } else {
            EXPECT_TRUE(triggers->isEmpty()) << "entry " << index;
        }
    }
}

TEST_F(NavigationTest, TheNavigationStopsListeningWhenItEnds)
{
    makeShell();
    // Counted while the navigation is alive, so each count includes its one listener and has to
    // drop by one when it ends.
    const int counts = HttpApi::connectPrinterCount.listenerCount();
    const int models = HttpApi::readPrinterConfigCount.listenerCount();
    shell.reset();
    EXPECT_EQ(HttpApi::connectPrinterCount.listenerCount(), counts - 1);
    EXPECT_EQ(HttpApi::readPrinterConfigCount.listenerCount(), models - 1);
    // A size sent now reaches no navigation (nothing crashes, nothing is announced).
    HttpApi::announceBatchSize();
    // The fixture still listens for changes here, so an empty list means that nobody announced
    // one.
    EXPECT_TRUE(batchChanges().isEmpty());
}

} // namespace
} // namespace navtest
