// The real page of every entry of the settings navigation.
#include "home/navigation_menu.h"
#include "home/settings_pages.h"
#include "home/system_parameter_navigation.h"

SystemParameterNavigation::SystemParameterNavigation(QWidget *parent)
    : SystemParameterNavigation(defaultSettingsPages(), parent)
{
}

SettingsPageFactory defaultSettingsPages()
{
    return [](int index, const QString &name, QWidget *shell) -> SettingsPage {
        Q_UNUSED(name);
        Q_UNUSED(shell);
        switch (index) {
        default:
            return {};
        }
    };
}
