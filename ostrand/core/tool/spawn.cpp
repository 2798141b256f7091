/*
 * Wraps each spawned task so that exceptions reach the error hook and the count of unfinished
 * tasks stays right.
 */
#include "core/tool/spawn.h"

#include "core/tool/error_hooks.h"

#include <atomic>

namespace {
std::atomic<int> unfinished{0};

QCoro::Task<void> runGuarded(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error_hooks::reportAsyncError(error_hooks::describeCurrentException());
    }
    // Reached after success and failure alike, since the catch block swallows the exception.
    --unfinished;
}
} // namespace

void spawn(QCoro::Task<void> task)
{
    ++unfinished;
    // A QCoro task that is dropped keeps running and frees itself when done.
    [[maybe_unused]] auto running = runGuarded(std::move(task));
}

void guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (...) {
        error_hooks::reportAsyncError(error_hooks::describeCurrentException());
    }
}

int spawnedRunning() { return unfinished.load(); }
