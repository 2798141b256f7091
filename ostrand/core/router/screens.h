#pragma once
// The screens behind the shell's three routes: the login screen, the weighing-scale sales
// screen and the settings navigation. Registered once, before the shell opens its first route.
namespace screens {
void registerRoutes();
} // namespace screens
