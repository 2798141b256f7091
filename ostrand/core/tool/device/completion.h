#pragma once
// Awaitable one-shot results for coroutines on one thread's event loop.
//
// Completion<T>: a value that arrives once. Any number of coroutines may wait for it; they are
// resumed from the event loop (never inside complete()), in the order they started waiting.
// complete() and wait() are called on the same thread.
//
// SharedTask<T>: a running task whose result several callers can await (a QCoro::Task can be
// awaited only once). The task's error, when it raises, reaches every waiter.
#include <QCoro/QCoroTask>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace device_tasks {

template <typename T>
class Completion {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    // Holds a plain pointer: the waiting frame keeps the state alive, and a co_await operand
    // with a non-trivial destructor is best avoided.
    struct Awaiter {
        State *state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

public:
    Completion() : _state(std::make_shared<State>()) {}

    bool done() const { return _state->done; }

    void complete(T value)
    {
        if (_state->done)
            return;
        _state->value.emplace(std::move(value));
        finish();
    }
    void fail(std::exception_ptr error)
    {
        if (_state->done)
            return;
        _state->error = std::move(error);
        finish();
    }

    // The value (a copy for each waiter), or the error.
    QCoro::Task<T> wait() const
    {
        const std::shared_ptr<State> state = _state;
        co_await Awaiter{state.get()};
        if (state->error)
            std::rethrow_exception(state->error);
        // A copy first: co_return hands its operand on by moving it, and the value is shared.
        T value = *state->value;
        co_return value;
    }

    bool sameAs(const Completion &other) const { return _state == other._state; }

private:
    void finish()
    {
        _state->done = true;
        auto waiters = std::exchange(_state->waiters, {});
        for (auto waiter : waiters)
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    std::shared_ptr<State> _state;
};

template <typename T>
class SharedTask {
public:
    // Starts awaiting the task at once (it runs until its first wait inside this call).
    static SharedTask start(QCoro::Task<T> task)
    {
        SharedTask shared;
        [[maybe_unused]] auto runner = run(std::move(task), shared._result);
        return shared;
    }

    QCoro::Task<T> wait() const { return _result.wait(); }
    bool done() const { return _result.done(); }
    bool sameAs(const SharedTask &other) const { return _result.sameAs(other._result); }

private:
    static QCoro::Task<void> run(QCoro::Task<T> task, Completion<T> result)
    {
        try {
            result.complete(co_await std::move(task));
        } catch (...) {
            result.fail(std::current_exception());
        }
    }

    Completion<T> _result;
};

} // namespace device_tasks
