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
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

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

namespace detail {
// Seen once the low-priority event posted to it is delivered: every event of normal priority
// posted before it, or while the ones before it were delivered, has been delivered then.
class PostedMarker : public QObject {
public:
    bool seen = false;
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        seen = true;
        return true;
    }
};
} // namespace detail

// Runs the event loop until the events posted so far (queued signals and calls, zero-time
// single shots) and the ones they post in turn are delivered; answers whether that came within
// the limit.
inline bool waitPosted(std::chrono::milliseconds limit = kDefaultLimit)
{
    detail::PostedMarker marker;
    QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), Qt::LowEventPriority);
    return waitUntil([&] { return marker.seen; }, limit);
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
// What the runner hands back. The runner's frame shares it, so a task that finishes after the
// waiting test has given up writes into memory that is still there.
template <typename T>
struct Outcome {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
};

// A plain coroutine function (not a capturing lambda): its parameters live in the coroutine
// frame, so nothing dangles once the caller's statement has ended.
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->result.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

template <typename T>
std::shared_ptr<Outcome<T>> run(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto outcome = std::make_shared<Outcome<T>>();
    // The runner's task object may go when this returns; its frame then ends on its own.
    auto runner = runInto(std::move(task), outcome);
    if (!waitUntil([&] { return outcome->done; }, limit))
        throw std::runtime_error("task did not finish within the time limit");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return outcome;
}
} // namespace detail

// Awaits a task; throws when the limit passes first (the test then fails with that message).
// A task that overruns goes on in the background, safely: it keeps what it writes into alive.
template <typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds limit = kDefaultLimit)
{
    return std::move(*detail::run(std::move(task), limit)->result);
}

inline void await(QCoro::Task<void> task, std::chrono::milliseconds limit = kDefaultLimit)
{
    detail::run(std::move(task), limit);
}

} // namespace testsupport
