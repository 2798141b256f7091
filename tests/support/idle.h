#pragma once
// Waiting for what a click or a signal started to end: every fire-and-forget task of the app
// has finished and no posted event is left. Checks that something does NOT happen still need a
// span of time of their own.
#include "core/tool/spawn.h"
#include "support/await_task.h"

#include <QCoreApplication>

namespace testsupport {

// Runs the event loop until no spawned task is running and the posted events are delivered;
// answers whether that came within the limit.
inline bool waitIdle(std::chrono::milliseconds limit = kDefaultLimit)
{
    return waitUntil(
        [] {
            QCoreApplication::sendPostedEvents();
            return spawnedRunning() == 0;
        },
        limit);
}

} // namespace testsupport
