#pragma once
// The route table of the shell. "login", "home_shop" and "system_setting" (compared exactly,
// in that order) slide in from the right; any other name gets a plain page that says no route
// is defined for it. The pages themselves are made by factories the screens register, so the
// router does not depend on them.
#include "core/router/navigator.h"

#include <QString>

#include <functional>

namespace UnitRouter {

using PageFactory = std::function<QWidget *()>;

// The three named routes.
inline const QString kLogin = QStringLiteral("login");
inline const QString kHomeShop = QStringLiteral("home_shop");
inline const QString kSystemSetting = QStringLiteral("system_setting");

void registerPage(const QString &name, PageFactory factory);
PageRoute generateRoute(const QString &name);

} // namespace UnitRouter

// The process-wide navigator ("globalNavKey"): set once by the shell, read by code outside
// the screens (the authentication listener, login and exit).
namespace Constant {
Navigator *globalNavKey();
void setGlobalNavigator(Navigator *navigator);
} // namespace Constant
