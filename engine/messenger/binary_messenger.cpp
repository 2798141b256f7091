#include "engine/messenger/binary_messenger.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <coroutine>
#include <optional>

namespace engine {

namespace detail {

// Shared by every copy of one BinaryReply; answers exactly once.
struct ReplySlot {
    std::atomic<bool> replied{false};
    std::function<void(ByteBuffer)> deliver;

    bool send(ByteBuffer reply)
    {
        if (replied.exchange(true))
            return false;
        deliver(std::move(reply));
        return true;
    }

    ~ReplySlot()
    {
        if (!replied.exchange(true))
            deliver({});
    }
};

} // namespace detail

namespace {

// The waiting side of one send(): the reply lands here on the messenger's thread.
struct CallState {
    std::optional<ByteBuffer> reply;
    std::coroutine_handle<> waiter;
};

struct ReplyAwaiter {
    std::shared_ptr<CallState> state;

    bool await_ready() const noexcept { return state->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    ByteBuffer await_resume() { return std::move(*state->reply); }
    // A caller destroyed while waiting must not be resumed later.
    ~ReplyAwaiter()
    {
        if (state)
            state->waiter = {};
    }
};

} // namespace

bool BinaryReply::send(ByteBuffer reply) const
{
    return _slot && _slot->send(std::move(reply));
}

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger() = default;

quint64 BinaryMessenger::setMessageHandler(const QString &channel, BinaryMessageHandler handler)
{
    if (!handler) {
        _handlers.remove(channel);
        return 0;
    }
    const quint64 id = _nextRegistration++;
    _handlers.insert(channel, Registration{id, std::move(handler)});
    return id;
}

void BinaryMessenger::removeMessageHandler(const QString &channel, quint64 registration)
{
    auto it = _handlers.find(channel);
    if (it != _handlers.end() && it->id == registration)
        _handlers.erase(it);
}

bool BinaryMessenger::hasHandler(const QString &channel) const
{
    return _handlers.contains(channel);
}

quint64 BinaryMessenger::handlerRegistration(const QString &channel) const
{
    const auto it = _handlers.constFind(channel);
    return it == _handlers.constEnd() ? 0 : it->id;
}

void BinaryMessenger::dispatch(const QString &channel, const ByteBuffer &message, BinaryReply reply)
{
    const auto it = _handlers.constFind(channel);
    if (it == _handlers.constEnd())
        return; // the reply goes out empty when its last copy is dropped
    // A copy: the handler may replace or remove itself while it runs.
    const BinaryMessageHandler handler = it->handler;
    try {
        handler(message, std::move(reply));
    } catch (...) {
        // An unanswered reply still goes out (empty) when dropped; nothing escapes the loop.
    }
}

namespace {

// Awaits the reply of one posted call. The awaiter is a named local on purpose: g++ 12 runs
// the destructor of a braced awaiter temporary in a co_await expression twice, which released
// the shared call state once too often.
QCoro::Task<ByteBuffer> awaitReply(std::shared_ptr<CallState> state)
{
    ReplyAwaiter awaiter{std::move(state)};
    ByteBuffer reply = co_await awaiter;
    co_return reply;
}

} // namespace

QCoro::Task<ByteBuffer> BinaryMessenger::send(QString channel, ByteBuffer message)
{
    auto state = std::make_shared<CallState>();
    auto slot = std::make_shared<detail::ReplySlot>();
    QPointer<BinaryMessenger> self(this);
    // Replies may come from any thread; they are handed to this thread's event loop.
    slot->deliver = [self, state](ByteBuffer reply) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [state, reply = std::move(reply)]() mutable {
                state->reply = std::move(reply);
                if (auto waiter = std::exchange(state->waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        this,
        [this, channel = std::move(channel), message = std::move(message), reply = BinaryReply(std::move(slot))]() mutable {
            dispatch(channel, message, std::move(reply));
        },
        Qt::QueuedConnection);
    return awaitReply(std::move(state));
}

} // namespace engine
