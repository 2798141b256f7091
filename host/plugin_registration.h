#pragma once
// Registers the host's desktop platform services with the engine.
#include "engine/engine.h"

class EngineHostWindow;

namespace plugin_registration {

// File dialogs, serial ports, window-close interception, screen, URL opening, the window.
void RegisterDesktopPlugins(engine::Engine &engine, EngineHostWindow &window);

} // namespace plugin_registration
