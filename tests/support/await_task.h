#pragma once
// Awaiting a coroutine task from a test: the Qt event loop runs until the task has finished
// or the time limit has passed. A task that overruns fails the test instead of hanging it.
#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace testsupport {

inline constexpr std::chrono::milliseconds kDefaultLimit{10000};

// Runs the event loop until pred() holds or the limit passes; answers whether pred() held.
inline bool waitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit = kDefaultLimit)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for a while (lets queued signals and timers fire).
inline void pumpEvents(std::chrono::milliseconds span)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < span.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

namespace detail {
// A plain coroutine function (not a capturing lambda): its parameters live in the coroutine
// frame, so nothing dangles once the caller's statement has ended.
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<> runVoid(QCoro::Task<void> task, std::exception_ptr *error, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
} // namespace detail

// Awaits a task; throws when the limit passes first (the test then fails with that message).
template <typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds limit = kDefaultLimit)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runInto(std::move(task), &result, &error, &done);
    if (!waitUntil([&] { return done; }, limit))
        throw std::runtime_error("task did not finish within the time limit");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<void> task, std::chrono::milliseconds limit = kDefaultLimit)
{
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runVoid(std::move(task), &error, &done);
    if (!waitUntil([&] { return done; }, limit))
        throw std::runtime_error("task did not finish within the time limit");
    if (error)
        std::rethrow_exception(error);
}

} // namespace testsupport
