// The program's navigation with its real pages: each page at its entry, all sharing the one
// parameter type holder, and the basic settings read automatically when their entry is chosen.
#include "navigation_fixture.h"

#include "form/form_fixture.h"

#include "device_tools/admin_tools/tools.h"
#include "device_tools/function_test/function_test.h"
#include "device_tools/help/help_logs.h"
#include "device_tools/logs/logs.h"
#include "databases/app_database.h"
#include "orm/app_prisma_client.h"
#include "orm/creat_prisma.h"
#include "devices/device_list/device_list_page.h"
#include "devices/printer_info/printer_info.h"
#include "devices/user/user.h"
#include "system_setting/advanced_set/advanced_set.h"
#include "system_setting/auto_set/auto_set.h"
#include "system_setting/basic_set/basic_set_common.h"
#include "system_setting/parameter_type/parameter_type_bloc.h"
#include "system_setting/port_set/port_set.h"

namespace navtest {
namespace {

class RealPagesTest : public NavigationTest {
protected:
    void TearDown() override
    {
        real.reset();
        testsupport::pumpEvents(std::chrono::milliseconds(50));
        testsupport::await(GlobalDB::instance().close());
        // The users page reached the store client: stop it before the program's end.
        testsupport::await(creat_prisma::disconnectFromDatabase());
        orm::DataBaseInfo::reset();
        AppPreferences::setAutoReadBasicSetting(false);
        NavigationTest::TearDown();
    }
    std::unique_ptr<SystemParameterNavigation> real;
};

TEST_F(RealPagesTest, EachPageSitsAtItsEntryAndFindsTheSharedHolder)
{
    real = std::make_unique<SystemParameterNavigation>();
    real->resize(1600, 900);
    real->show();
    EXPECT_NE(qobject_cast<DeviceList *>(real->page(navigation_menu::deviceList)), nullptr);
    EXPECT_NE(qobject_cast<PrinterInfo *>(real->page(navigation_menu::printerInfo)), nullptr);
    EXPECT_NE(qobject_cast<BasicSetCommon *>(real->page(navigation_menu::basicSet)), nullptr);
    EXPECT_NE(qobject_cast<PortSet *>(real->page(navigation_menu::portSet)), nullptr);
    EXPECT_NE(qobject_cast<FunctionTest *>(real->page(navigation_menu::functionTest)), nullptr);
    EXPECT_NE(qobject_cast<Tools *>(real->page(navigation_menu::adminTools)), nullptr);
    EXPECT_NE(qobject_cast<AdvancedSet *>(real->page(navigation_menu::advancedSet)), nullptr);
    EXPECT_NE(qobject_cast<Logs *>(real->page(navigation_menu::logs)), nullptr);
    EXPECT_NE(qobject_cast<AutoSet *>(real->page(navigation_menu::autoSet)), nullptr);
    EXPECT_NE(qobject_cast<HelpLogs *>(real->page(navigation_menu::help)), nullptr);
    EXPECT_NE(qobject_cast<user::User *>(real->page(navigation_menu::user)), nullptr);
    for (int i = 0; i < navigation_menu::pageCount; ++i) {
        ASSERT_NE(real->page(i), nullptr) << "entry " << i << " has a place";
        EXPECT_EQ(ParameterTypeBloc::of(real->page(i)), real->parameterTypeBloc()) << "entry " << i;
    }
}

TEST_F(RealPagesTest, ChoosingTheBasicSettingsReadsTheShownPageOfTheOneDevice)
{
    AppPreferences::setAutoReadBasicSetting(true);
    Json model = fullModel();
    model["BasicSettingConfig"]["BasicSettingList"] =
        Json::array({formtest::baseItem("basic.speed", "Speed", 1, 150), dpiItem()});
    system_config::setSystemConfig(Json{{"ModelList", Json::array({model})}});
    real = std::make_unique<SystemParameterNavigation>();
    real->resize(1600, 900);
    real->show();
    shell.reset(real.release()); // the fixture's helpers follow this navigation
    // The device list announces its empty batch first; then a device connects.
    announce();
    connectDevice("a", 1, "QL-203", 300);
    announce();
    sim.clearRecords();
    shell->menuList()->onTapNav(navigation_menu::basicSet);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sim.requests("WriteAndReadData_Value_Key").empty(); }))
        << "the shown basic settings page reads its fields";
    ASSERT_TRUE(testsupport::waitUntil([&] { return !ToastService::loadingShown(); }));
}

} // namespace
} // namespace navtest
