#pragma once
// The service-control channel "zuno.channel" on the engine's messenger. Each call's method name
// is written to standard output; the four service methods are answered on one service worker
// thread, one call after the other (so the window never waits for the service manager and two
// calls never create or start the service at once); other names get not-implemented at once.
#include "common/service_control.h"
#include "engine/engine.h"

#include <memory>

namespace service_channel {

// Sets the channel up, replacing (and ending) the one before.
void SetUpServiceChannel(engine::Engine &engine, std::shared_ptr<service_control::ServiceManager> manager,
                         service_control::ServiceDefinition definition);

// Ends the channel: waits for the call in progress; calls still queued get not-implemented.
// Call before the engine goes away.
void TearDownServiceChannel();

} // namespace service_channel
