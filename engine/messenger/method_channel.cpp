/*
 * Turns method calls and their results into bytes and back on top of a messenger's named channels.
 * Outgoing calls are encoded at once and awaited in a free coroutine; incoming ones are decoded
 * inside the handler lambda, which passes a one-shot reply on to the user's handler. The
 * registration id held by the channel ties both removal paths to its own handler.
 */
#include "engine/messenger/method_channel.h"

#include "engine/codec/codec_error.h"

namespace engine {

namespace codec = standard_method_codec;

bool MethodReply::success(const EncodableValue &value) const
{
    return _reply.send(codec::encodeSuccessEnvelope(value));
}

bool MethodReply::error(const std::string &code, const std::optional<std::string> &message,
                        const EncodableValue &details) const
{
    return _reply.send(codec::encodeErrorEnvelope(code, message, details));
}

bool MethodReply::notImplemented() const
{
    // The empty buffer is also what an unhandled channel answers, so the caller sees the same
    // result in both cases.
    return _reply.send({});
}

bool MethodReply::send(const MethodResult &result) const
{
    return _reply.send(codec::encodeResult(result));
}

MethodChannel::MethodChannel(BinaryMessenger &messenger, QString name)
    : _messenger(&messenger), _name(std::move(name))
{
}

MethodChannel::~MethodChannel()
{
    if (_messenger && _registration != 0)
        _messenger->removeMessageHandler(_name, _registration);
}

namespace {

// A free coroutine: it copies what it needs, so the channel may go away while it waits.
QCoro::Task<MethodResult> invokeOn(QPointer<BinaryMessenger> messenger, QString channel, ByteBuffer call)
{
    if (!messenger)
        co_return MethodResult::notImplemented();
    const ByteBuffer reply = co_await messenger->send(std::move(channel), std::move(call));
    try {
        co_return codec::decodeEnvelope(reply);
    } catch (const CodecError &e) {
        co_return MethodResult::error("malformed_reply", std::string(e.what()));
    }
}

} // namespace

QCoro::Task<MethodResult> MethodChannel::invokeMethod(const std::string &method, const EncodableValue &arguments)
{
    // Encoding happens before the coroutine starts, so the referenced method name and arguments
    // need not outlive this call.
    return invokeOn(_messenger, _name, codec::encodeMethodCall(MethodCall{method, arguments}));
}

bool MethodChannel::handlesCalls() const
{
    return _messenger && _registration != 0 && _messenger->handlerRegistration(_name) == _registration;
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!_messenger)
        return;
    if (!handler) {
        // Removal goes by id: passing an empty handler to the messenger would also drop a handler
        // that another channel installed under this name.
        if (_registration != 0)
            _messenger->removeMessageHandler(_name, _registration);
        _registration = 0;
        return;
    }
    _registration = _messenger->setMessageHandler(
        _name, [handler = std::move(handler)](const ByteBuffer &message, BinaryReply reply) {
            MethodCall call;
            try {
                call = codec::decodeMethodCall(message);
            } catch (const CodecError &e) {
                MethodReply(reply).error("malformed_call", std::string(e.what()));
                return;
            }
            // This copy shares the reply's slot, so an error can still be sent after the handler
            // raises; if the handler had already answered, that first answer stands.
            const MethodReply methodReply(reply);
            try {
                handler(call, methodReply);
            } catch (const std::exception &e) {
                methodReply.error("handler_error", std::string(e.what()));
            } catch (...) {
                methodReply.error("handler_error", std::string("unknown error"));
            }
        });
}

} // namespace engine
