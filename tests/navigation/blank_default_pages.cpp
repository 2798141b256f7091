// This test program builds the navigation from its sources without the real pages (they live
// in other areas and are tested with the program's factory in test_navigation_pages). The
// navigation's default constructor needs a default factory to link; here it makes no pages.
#include "home/settings_pages.h"

SettingsPageFactory defaultSettingsPages()
{
    return [](int, const QString &, QWidget *) { return SettingsPage{}; };
}
