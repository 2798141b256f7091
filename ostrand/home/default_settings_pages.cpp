// The real page of every entry of the settings navigation.
#include "home/navigation_menu.h"
#include "home/settings_pages.h"
#include "home/system_parameter_navigation.h"

#include "device_tools/admin_tools/tools.h"
#include "device_tools/function_test/function_test.h"
#include "device_tools/help/help_logs.h"
#include "device_tools/logs/logs.h"
#include "devices/device_list/device_list_page.h"
#include "devices/printer_info/printer_info.h"
#include "devices/user/user.h"
#include "system_setting/advanced_set/advanced_set.h"
#include "system_setting/auto_set/auto_set.h"
#include "system_setting/basic_set/basic_set_common.h"
#include "system_setting/port_set/port_set.h"

#include <QPointer>

// Returns a factory lambda without captured state that turns a menu index into a newly built page
// whose parent is the shell, so Qt deletes the page with the navigation widget. The index alone
// decides which page is made; the name is ignored. The basic and port settings pages also get a
// callback that starts their automatic read, and pages that depend on the model configuration are
// returned with followsModel set to true.
SettingsPageFactory defaultSettingsPages()
{
    return [](int index, const QString &name, QWidget *shell) -> SettingsPage {
        Q_UNUSED(name);
        using namespace navigation_menu;
        switch (index) {
        case deviceList:
            return {new DeviceList(shell), {}};
        case printerInfo:
            return {new PrinterInfo(shell), {}, true};
        case basicSet: {
            // The callback can outlive the page, which may be deleted and built anew. QPointer
            // becomes null on deletion, so a late call does nothing.
            QPointer<BasicSetCommon> page = new BasicSetCommon(shell);
            return {page, [page] {
                        if (page && page->state())
                            page->state()->triggerCurrentPageAutoRead();
                    },
                    true};
        }
        case functionTest:
            return {new FunctionTest(shell), {}, true};
        case portSet: {
            QPointer<PortSet> page = new PortSet(shell);
            return {page, [page] {
                        if (page && page->state())
                            page->state()->triggerAutoReadForCurrentModule();
                    },
                    true};
        }
        case advancedSet:
            return {new AdvancedSet(shell), {}, true};
        case adminTools:
            return {new Tools(shell), {}, true};
        case logs:
            return {new Logs(shell), {}};
        case autoSet:
            return {new AutoSet(shell), {}};
        case help:
            return {new HelpLogs(shell), {}};
        // Qualified because a bare "user" would be ambiguous between the enumerator and the
        // namespace user.
        case navigation_menu::user:
            return {new user::User(shell), {}};
        // An unknown index gives a null widget and no callback.
        default:
            return {};
        }
    };
}
