#pragma once
// Waiting for what a click or a signal started to end: every fire-and-forget task of the app
// has finished and no posted event is left. Checks that something does NOT happen still need a
// span of time of their own.
#include "core/tool/spawn.h"
#include "support/await_task.h"

#include <QElapsedTimer>

#include <algorithm>

namespace testsupport {

// Runs the event loop until no spawned task is running and what they and the events before
// posted is delivered; answers whether that came within the limit.
inline bool waitIdle(std::chrono::milliseconds limit = kDefaultLimit)
{
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return std::max(std::chrono::milliseconds(0), limit - std::chrono::milliseconds(clock.elapsed())); };
    for (;;) {
        if (!waitUntil([] { return spawnedRunning() == 0; }, left()) || !waitPosted(left()))
            return false;
        // A delivered event may have started another task.
        if (spawnedRunning() == 0)
            return true;
    }
}

} // namespace testsupport
