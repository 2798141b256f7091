#pragma once
// The batch runner: one asynchronous task per item, at most five in flight. Tasks start in
// input order, each item runs exactly once, a new task starts as soon as one of the five slots
// frees, and the results come in the order the tasks finished (put the device id into the
// result to tell them apart). The caller's list is never changed: the runner works on a copy,
// so tasks may change HttpApi::batchIdsList while the run goes on.
//
// A run always finishes. A task that raises gives the fallback's result when one is given
// (asyncTaskCompleter(items, task, fallback)), so every item still has its result; without a
// fallback it gives none and its error goes to the error hook.
//
// Runs on the calling thread's event loop (the GUI thread, or the status worker's thread).
#include "core/tool/device/completion.h"
#include "core/tool/error_hooks.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Input of one device's part of a batch task: the device id and what the task needs (for
// example the command under "command").
struct SinglePrinterTaskParams {
    qint64 id = 0;
    QVariantMap data;
};

// Outcome of one device's task: the result codes it collected (a task that succeeds adds the
// reply's code 0; a task that fails leaves the list empty).
struct SinglePrinterTaskResult {
    qint64 id = 0;
    QList<int> codes;
};

// Outcome of one device's task with rows for a result list.
template <typename Row>
struct SinglePrinterTaskCommonResult {
    qint64 id = 0;
    QList<Row> rows;
};

namespace asyncTask {

inline constexpr int maxInFlight = 5;

namespace detail {

template <typename T>
struct TaskValue;
template <typename T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};

template <typename X, typename F>
using ResultOf = typename TaskValue<std::invoke_result_t<F &, const X &>>::type;

template <typename X, typename Y>
struct Run {
    QList<X> pending;
    QList<Y> results;
    int inFlight = 0;
    bool pumping = false;
    std::function<QCoro::Task<Y>(const X &)> task;
    std::function<Y(const X &, const QString &)> fallback;
    device_tasks::Completion<bool> finished;
};

template <typename X, typename Y>
void pump(const std::shared_ptr<Run<X, Y>> &run);

template <typename X, typename Y>
QCoro::Task<void> runOne(std::shared_ptr<Run<X, Y>> run, X item)
{
    std::optional<Y> result;
    try {
        result.emplace(co_await run->task(item));
    } catch (...) {
        const QString error = error_hooks::describeCurrentException();
        if (run->fallback)
            result.emplace(run->fallback(item, error));
        else
            error_hooks::reportAsyncError(error);
    }
    --run->inFlight;
    if (result)
        run->results.append(std::move(*result));
    pump(run);
}

template <typename X, typename Y>
void pump(const std::shared_ptr<Run<X, Y>> &run)
{
    // A task that finishes without waiting comes back here from inside the loop below; the
    // outer loop then starts the next one.
    if (run->pumping)
        return;
    run->pumping = true;
    while (!run->pending.isEmpty() && run->inFlight < maxInFlight) {
        X item = run->pending.takeFirst();
        ++run->inFlight;
        [[maybe_unused]] auto started = runOne(run, std::move(item));
    }
    run->pumping = false;
    if (run->pending.isEmpty() && run->inFlight == 0)
        run->finished.complete(true);
}

template <typename X, typename Y>
QCoro::Task<QList<Y>> complete(QList<X> items, std::function<QCoro::Task<Y>(const X &)> task,
                              std::function<Y(const X &, const QString &)> fallback)
{
    auto run = std::make_shared<Run<X, Y>>();
    run->pending = std::move(items);
    run->task = std::move(task);
    run->fallback = std::move(fallback);
    pump(run);
    co_await run->finished.wait();
    co_return std::move(run->results);
}

} // namespace detail

// Runs task(item) for every item, at most five at a time; gives the results in completion
// order. A task that raises gives no result (its error goes to the error hook).
template <typename X, typename F, typename Y = detail::ResultOf<X, F>>
QCoro::Task<QList<Y>> asyncTaskCompleter(QList<X> items, F task)
{
    return detail::complete<X, Y>(std::move(items), std::function<QCoro::Task<Y>(const X &)>(std::move(task)), {});
}

// The same; a task that raises gives fallback(item, error text) instead.
template <typename X, typename F, typename G, typename Y = detail::ResultOf<X, F>>
QCoro::Task<QList<Y>> asyncTaskCompleter(QList<X> items, F task, G fallback)
{
    return detail::complete<X, Y>(std::move(items), std::function<QCoro::Task<Y>(const X &)>(std::move(task)),
                                  std::function<Y(const X &, const QString &)>(std::move(fallback)));
}

// The runner the settings form's write uses (the same rules).
template <typename X, typename F, typename Y = detail::ResultOf<X, F>>
QCoro::Task<QList<Y>> asyncTaskCompleter1(QList<X> items, F task)
{
    return asyncTaskCompleter(std::move(items), std::move(task));
}
template <typename X, typename F, typename G, typename Y = detail::ResultOf<X, F>>
QCoro::Task<QList<Y>> asyncTaskCompleter1(QList<X> items, F task, G fallback)
{
    return asyncTaskCompleter(std::move(items), std::move(task), std::move(fallback));
}

// Takes the first min(n, length) elements out of the list and gives them, in order.
template <typename X>
QList<X> sliceList(QList<X> &list, int n)
{
    const qsizetype count = std::min<qsizetype>(std::max(n, 0), list.size());
    QList<X> taken = list.mid(0, count);
    list.remove(0, count);
    return taken;
}

} // namespace asyncTask
