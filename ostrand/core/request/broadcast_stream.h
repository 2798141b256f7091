#pragma once
// A broadcast event stream: every listener subscribed when an event is added receives it once,
// later, from its context's event loop (queued, never inside add()). A listener that subscribes
// after an event was added does not get it; one that cancels before delivery does not either.
// Events reach each listener in the order they were added. The stream keeps no events.
//
// Use from the GUI thread (listeners on other threads get their events on their own thread).
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace stream_detail {
struct ListenerState {
    bool active = true;
};
} // namespace stream_detail

// The handle of one listener. Dropping it does not cancel (like a Qt connection): a listener
// ends with cancel() or when its context object is destroyed.
class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::shared_ptr<stream_detail::ListenerState> state) : _state(std::move(state)) {}
    void cancel()
    {
        if (_state)
            _state->active = false;
    }
    bool active() const { return _state && _state->active; }

private:
    std::shared_ptr<stream_detail::ListenerState> _state;
};

template <typename T>
class BroadcastStream {
public:
    using Handler = std::function<void(const T &)>;

    // Subscribes; the handler runs on the context's thread while the context lives.
    StreamSubscription listen(QObject *context, Handler handler)
    {
        auto listener = std::make_shared<Listener>();
        listener->context = context;
        listener->handler = std::move(handler);
        listener->state = std::make_shared<stream_detail::ListenerState>();
        if (context) {
            std::weak_ptr<stream_detail::ListenerState> weak = listener->state;
            QObject::connect(context, &QObject::destroyed, [weak] {
                if (auto s = weak.lock())
                    s->active = false;
            });
        }
        prune();
        _listeners.push_back(listener);
        return StreamSubscription(listener->state);
    }

    // Sends one event to the listeners subscribed now.
    void add(const T &event)
    {
        prune();
        for (const auto &listener : _listeners) {
            QObject *target = listener->context ? listener->context.data() : QCoreApplication::instance();
            if (!target)
                continue;
            QMetaObject::invokeMethod(
                target,
                [listener, event] {
                    if (listener->state->active && listener->handler)
                        listener->handler(event);
                },
                Qt::QueuedConnection);
        }
    }

    // Listeners that have not cancelled (their context alive).
    int listenerCount()
    {
        prune();
        return int(_listeners.size());
    }

private:
    struct Listener {
        QPointer<QObject> context;
        Handler handler;
        std::shared_ptr<stream_detail::ListenerState> state;
    };

    void prune()
    {
        _listeners.erase(std::remove_if(_listeners.begin(), _listeners.end(),
                                        [](const auto &l) { return !l->state->active; }),
                         _listeners.end());
    }

    std::vector<std::shared_ptr<Listener>> _listeners;
};
