#pragma once
// Named asynchronous message channels between the app and the host, carrying encoded bytes.
//
// Every message sent gets exactly one reply. A message for a channel without a handler gets
// the empty reply; so does a call whose handler drops its reply without answering. Handlers run
// from the event loop of the messenger's thread (queued), never inside send(); replies are
// delivered the same way, so no caller is ever re-entered. A reply may be sent from any thread.
//
// The messenger must outlive the replies its handlers hand out.
#include "engine/codec/encodable_value.h"
#include "engine/engine_export.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace engine {

namespace detail {
struct ReplySlot;
}

// The one-shot reply handle given to a message handler. Copies share the same slot: the first
// send() answers, later ones are ignored (and return false). When the last copy goes away
// unanswered, the empty reply is sent.
class ENGINE_EXPORT BinaryReply {
public:
    BinaryReply() = default;
    explicit BinaryReply(std::shared_ptr<detail::ReplySlot> slot) : _slot(std::move(slot)) {}
    bool send(ByteBuffer reply) const;

private:
    std::shared_ptr<detail::ReplySlot> _slot;
};

using BinaryMessageHandler = std::function<void(const ByteBuffer &message, BinaryReply reply)>;

class ENGINE_EXPORT BinaryMessenger : public QObject {
    Q_OBJECT
public:
    explicit BinaryMessenger(QObject *parent = nullptr);
    ~BinaryMessenger() override;

    // Installs the handler of a channel, replacing the one before. Answers a registration id
    // for removeMessageHandler. An empty handler removes the channel's handler.
    quint64 setMessageHandler(const QString &channel, BinaryMessageHandler handler);
    // Removes the channel's handler only when it is still the registration given.
    void removeMessageHandler(const QString &channel, quint64 registration);
    bool hasHandler(const QString &channel) const;
    // The registration id of the channel's handler; 0 when it has none.
    quint64 handlerRegistration(const QString &channel) const;

    // Sends a message and awaits its reply (the empty buffer when nobody handled it).
    // Call on the messenger's thread.
    QCoro::Task<ByteBuffer> send(QString channel, ByteBuffer message);

private:
    struct Registration {
        quint64 id = 0;
        BinaryMessageHandler handler;
    };
    void dispatch(const QString &channel, const ByteBuffer &message, BinaryReply reply);

    QHash<QString, Registration> _handlers;
    quint64 _nextRegistration = 1;
};

} // namespace engine
