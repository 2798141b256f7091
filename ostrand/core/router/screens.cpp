/*
 * Registers, for each route name, a factory that builds a new page without a parent whenever it is
 * called; Navigator::push or replaceAll then adopts it.
 */
#include "core/router/screens.h"

#include "core/router/unit_router.h"
#include "home/shop/home_page.h"
#include "home/system_parameter_navigation.h"
#include "login/login_page.h"

namespace screens {

void registerRoutes()
{
    UnitRouter::registerPage(UnitRouter::kLogin, [] { return new LoginPage; });
    UnitRouter::registerPage(UnitRouter::kHomeShop, [] { return new HomePage; });
    UnitRouter::registerPage(UnitRouter::kSystemSetting, [] { return new SystemParameterNavigation; });
}

} // namespace screens
