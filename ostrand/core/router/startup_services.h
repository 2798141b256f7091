#pragma once
// The services the start-up sequence wires into the shell and prepares after it is shown:
// the engine's channels and platform services for the app's areas, the certificate tool
// folder and the cache folder.
#include <QCoro/QCoroTask>

namespace engine {
class Engine;
}
class App;

namespace startup_services {
// Hands the engine's channels and services to the areas that use them, and installs the
// widget presenter of toasts and the loading overlay on the root view.
void connectShell(engine::Engine *engine, App *root);
// Steps 11 and 12: unpack the certificate tool when its folder is missing; prepare the cache.
QCoro::Task<void> afterShell();
} // namespace startup_services
