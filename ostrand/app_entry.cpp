// The app library's one exported entry: the engine calls it once on the GUI thread.
#include "core/router/app_main.h"
#include "core/tool/spawn.h"

#include "engine/app_entry.h"

extern "C" OSTRAND_APP_EXPORT int ostrand_app_entry(engine::Engine *engine)
{
    spawn(app_main::main(engine));
    return 0;
}
