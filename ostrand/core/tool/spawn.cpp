#include "core/tool/spawn.h"

#include "core/tool/error_hooks.h"

namespace {
QCoro::Task<void> runGuarded(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error_hooks::reportAsyncError(error_hooks::describeCurrentException());
    }
}
} // namespace

void spawn(QCoro::Task<void> task)
{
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
