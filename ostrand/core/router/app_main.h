#pragma once
// The app's start-up sequence, run once when the engine calls the app's entry.
#include <QCoro/QCoroTask>
#include <QPointer>

namespace engine {
class Engine;
}
class App;

namespace app_main {

// Prepares every process-wide service in order, shows the shell on the engine and finishes
// the background preparations. Never raises: a failing step is logged and the start goes on.
QCoro::Task<void> main(engine::Engine *engine);

// Step 3: a stored avatar path whose file is gone is cleared.
void readAvatar();

// The shown root view (for tests).
App *rootView();

} // namespace app_main
