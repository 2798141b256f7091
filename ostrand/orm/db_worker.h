#pragma once
// One dedicated thread that owns a database connection. Jobs are posted from the GUI thread,
// run on the worker one at a time in the order posted, and are awaited as QCoro tasks; what a
// job throws is rethrown to the awaiting task. The GUI thread never waits on the worker.
//
// Destroying a DbWorker posts its shutdown (after the jobs already posted) and returns at once;
// the thread finishes and frees itself when that shutdown has run.
// When the application object ends, it waits (at most 2 s) for the threads still running their
// shutdown.
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>

#include <chrono>

#include <optional>
#include <QPromise>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

class QObject;
class QThread;

namespace orm {

class DbWorker {
public:
    // name: the thread's name (seen in debuggers). onShutdown runs on the worker as its last job.
    explicit DbWorker(const QString &name, std::function<void()> onShutdown = {});
    ~DbWorker();
    DbWorker(const DbWorker &) = delete;
    DbWorker &operator=(const DbWorker &) = delete;

    // Queues job() on the worker; the future holds its result (or its exception). Several
    // tasks may await copies of the one future.
    template <class F> auto submit(F job) -> QFuture<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        post([promise, job = std::move(job)]() mutable {
            promise->start();
            try {
                if constexpr (std::is_void_v<R>) {
                    job();
                } else {
                    promise->addResult(job());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Runs job() on the worker and completes with its result (or its exception). The result is
    // moved to the caller, not shared with the future: a shared list would be copied whole by
    // the first change the caller makes to it.
    template <class F> auto run(F job) -> QCoro::Task<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            auto future = submit(std::move(job));
            co_await std::move(future);
        } else {
            auto slot = std::make_shared<std::optional<R>>();
            auto fill = [slot, job = std::move(job)]() mutable { slot->emplace(job()); };
            auto future = submit(std::move(fill));
            co_await std::move(future);
            co_return std::move(**slot);
        }
    }

    // Waits (blocking, at most `limit`) until every worker thread has ended; for the end of the
    // program only.
    static void waitForThreads(std::chrono::milliseconds limit);

private:
    void post(std::function<void()> job);
    QThread *_thread = nullptr;
    QObject *_context = nullptr; // lives on the worker thread; jobs are delivered to it
    std::function<void()> _onShutdown;
};

} // namespace orm
