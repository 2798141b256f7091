#include "core/router/startup_services.h"

#include "core/channel/channel_messenger.h"
#include "core/router/app_shell.h"

#include "engine/engine.h"

namespace startup_services {

void connectShell(engine::Engine *engine, App *root)
{
    (void)root;
    if (engine)
        app_channels::setMessenger(&engine->messenger());
}

QCoro::Task<void> afterShell()
{
    co_return;
}

} // namespace startup_services
