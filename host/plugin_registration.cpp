/*
 * Gives the engine one implementation for each platform service, registered under the interface
 * type named in the template argument. Services that work on the window receive its address;
 * serial ports, URL opening and Wi-Fi need none. EngineHostWindow::Create calls this between
 * making the engine and running it.
 */
#include "plugin_registration.h"

#include "desktop_plugins.h"
#include "desktop_wifi.h"

namespace plugin_registration {

void RegisterDesktopPlugins(engine::Engine &engine, EngineHostWindow &window)
{
    auto &plugins = engine.plugins();
    plugins.registerPlugin<engine::HostWindow>(std::make_shared<desktop_plugins::QtHostWindow>(&window));
    plugins.registerPlugin<engine::FileDialogs>(std::make_shared<desktop_plugins::QtFileDialogs>(&window));
    plugins.registerPlugin<engine::SerialPorts>(std::make_shared<desktop_plugins::LibSerialPorts>());
    plugins.registerPlugin<engine::WindowClose>(std::make_shared<desktop_plugins::HostWindowClose>(&window));
    plugins.registerPlugin<engine::ScreenInfo>(std::make_shared<desktop_plugins::QtScreenInfo>(&window));
    plugins.registerPlugin<engine::UrlLauncher>(std::make_shared<desktop_plugins::DesktopUrlLauncher>());
    plugins.registerPlugin<engine::WifiNetwork>(std::make_shared<desktop_wifi::DesktopWifiNetwork>());
}

} // namespace plugin_registration
