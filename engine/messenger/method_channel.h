#pragma once
// A named method channel with the standard method encoding, on a BinaryMessenger.
//
// invokeMethod never raises: it answers the success value, the error, or not-implemented
// (also when nobody handles the channel or the method). A reply that cannot be decoded comes
// back as the error "malformed_reply".
#include "engine/codec/standard_method_codec.h"
#include "engine/engine_export.h"
#include "engine/messenger/binary_messenger.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

namespace engine {

// The one-shot answer of a method call handler: the first answer counts, later ones are
// ignored; a handler that drops it unanswered answers not-implemented.
class ENGINE_EXPORT MethodReply {
public:
    explicit MethodReply(BinaryReply reply) : _reply(std::move(reply)) {}
    bool success(const EncodableValue &value = {}) const;
    bool error(const std::string &code, const std::optional<std::string> &message = std::nullopt,
               const EncodableValue &details = {}) const;
    bool notImplemented() const;
    bool send(const MethodResult &result) const;

private:
    BinaryReply _reply;
};

using MethodCallHandler = std::function<void(const MethodCall &call, MethodReply reply)>;

class ENGINE_EXPORT MethodChannel {
public:
    MethodChannel(BinaryMessenger &messenger, QString name);
    // Removes the handler this channel installed, unless another has replaced it since.
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return _name; }

    // Calls a method on the other side and awaits its result.
    QCoro::Task<MethodResult> invokeMethod(const std::string &method, const EncodableValue &arguments = {});

    // Handles incoming calls; an empty handler removes it. A handler that raises answers the
    // error "handler_error" with the exception's text.
    void setMethodCallHandler(MethodCallHandler handler);
    // True while the channel's handler on the messenger is the one this channel installed (no
    // other side has taken the name over): a call sent now would reach this side's own handler.
    bool handlesCalls() const;

private:
    QPointer<BinaryMessenger> _messenger;
    QString _name;
    quint64 _registration = 0;
};

} // namespace engine
