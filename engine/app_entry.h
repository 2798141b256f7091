#pragma once
// The one exported entry of the app library. The engine resolves it by name and calls it once,
// on the GUI thread, after the host has registered its platform services and channels:
//
//     extern "C" OSTRAND_APP_EXPORT int ostrand_app_entry(engine::Engine *engine);
//
// The app starts its work, shows its root view with engine->setRootView(...) (now or later,
// from its asynchronous start-up) and answers 0 at once. A non-zero answer means the app could
// not start: the host then ends with exit code 1. The engine outlives everything the app keeps.
//
// The host may load the library on a thread of its own while the application object is made,
// so the library's static initialisers must not touch the toolkit (constants only; what needs
// the application object is made on first use).
#include "engine/engine.h"

#include <QtCore/qglobal.h>

#define OSTRAND_APP_EXPORT Q_DECL_EXPORT
#define OSTRAND_APP_ENTRY_NAME "ostrand_app_entry"

extern "C" {
using OstrandAppEntry = int (*)(engine::Engine *engine);
OSTRAND_APP_EXPORT int ostrand_app_entry(engine::Engine *engine);
}
