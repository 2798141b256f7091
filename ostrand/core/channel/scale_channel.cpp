/*
 * Sends scale commands out and takes weight readings in over one method channel. instance() ties
 * the channel to the current messenger on each use, so a messenger handed over later is picked up
 * at the next access. Outgoing commands go through call(), which turns a failed result into
 * ChannelError; callForInt() adds the check for an integer. Incoming readings are checked and
 * logged in onIncoming() and then queued for the stream's listeners.
 */
#include "core/channel/scale_channel.h"

#include "core/channel/channel_messenger.h"
#include "core/channel/method_result_text.h"
#include "core/request/request_log.h"

namespace {

// Compares text keys only and passes over keys of other types. The answer points into the map, so
// it must not outlive it; null means the key is absent.
const engine::EncodableValue *member(const engine::EncodableMap &map, const char *key)
{
    for (const auto &[k, v] : map)
        if (const auto *name = k.getIf<std::string>(); name && *name == key)
            return &v;
    return nullptr;
}

// A missing key and a value of another type throw alike; onIncoming() turns both into a
// "bad_arguments" reply.
QString requireText(const engine::EncodableMap &map, const char *key)
{
    const engine::EncodableValue *value = member(map, key);
    const auto *text = value ? value->getIf<std::string>() : nullptr;
    if (!text)
        throw ChannelError(std::string("weightChangedCallback: \"") + key + "\" is not a text");
    return QString::fromStdString(*text);
}

// A weight given as decimal text; 0 when missing, not a text or not a number.
double weight(const engine::EncodableMap &map, const char *key)
{
    const engine::EncodableValue *value = member(map, key);
    const auto *text = value ? value->getIf<std::string>() : nullptr;
    if (!text)
        return 0;
    bool ok = false;
    const double parsed = QString::fromStdString(*text).toDouble(&ok);
    return ok ? parsed : 0;
}

} // namespace

ScaleChannel &ScaleChannel::instance()
{
    static ScaleChannel *channel = new ScaleChannel; // lives to the end of the process
    // Runs on every access because the messenger may be handed over after the object was made;
    // with the same messenger the existing channel is kept.
    channel->bind();
    return *channel;
}

ScaleChannel::ScaleChannel() = default;

void ScaleChannel::bind()
{
    engine::BinaryMessenger *messenger = app_channels::messenger();
    if (_channel && _boundTo == messenger)
        return;
    // With a null messenger the channel stays empty after this, which call() reports as a method
    // nobody implements.
    _channel.reset();
    _boundTo = messenger;
    if (messenger) {
        _channel = std::make_unique<engine::MethodChannel>(*messenger, QString::fromLatin1(channelName));
        // The captured this stays valid because instance() never deletes its object.
        _channel->setMethodCallHandler(
            [this](const engine::MethodCall &call, engine::MethodReply reply) { onIncoming(call, reply); });
    }
}

ScaleChannel::~ScaleChannel() = default;

// Every path answers the reply exactly once. The mode, status, unit and zero members must be there
// with the right type, or nothing is published; a bad weight only counts as 0.
void ScaleChannel::onIncoming(const engine::MethodCall &call, const engine::MethodReply &reply)
{
    if (call.method != "weightChangedCallback") {
        // Only readings are taken from the native side; anything else is refused.
        reply.error("unknown_method", "the scale channel takes no method " + call.method);
        return;
    }
    const auto *arguments = call.arguments.getIf<engine::EncodableMap>();
    if (!arguments) {
        reply.error("bad_arguments", "weightChangedCallback expects an object");
        return;
    }
    WeightInfo info;
    QString status;
    bool zero = false;
    try {
        info.mode = requireText(*arguments, "mode");
        status = requireText(*arguments, "status");
        info.unit = requireText(*arguments, "unit");
        const engine::EncodableValue *zeroValue = member(*arguments, "zero");
        const bool *zeroFlag = zeroValue ? zeroValue->getIf<bool>() : nullptr;
        // Tests the pointer and not the flag itself, so a "zero" of false is accepted and only a
        // missing or non-boolean value is refused.
        if (!zeroFlag)
            throw ChannelError("weightChangedCallback: \"zero\" is not a truth value");
        zero = *zeroFlag;
    } catch (const ChannelError &e) {
        reply.error("bad_arguments", e.what());
        return;
    }
    info.netWeight = weight(*arguments, "netWeight");
    info.tareWeight = weight(*arguments, "tareWeight");
    // The gross weight, like the status and the zero flag, goes into the log line only: WeightInfo
    // has no field for it.
    const double gross = weight(*arguments, "grossWeight");
    request_log::print(QString::fromUtf8("mode: ") + info.mode + QString::fromUtf8("-status: ") + status
                       + QString::fromUtf8("-zero: ") + (zero ? QString::fromUtf8("true") : QString::fromUtf8("false"))
                       + QString::fromUtf8("-unit: ") + info.unit + QString::fromUtf8("-netWeight: ")
                       + QString::number(info.netWeight) + QString::fromUtf8("-tareWeight: ")
                       + QString::number(info.tareWeight) + QString::fromUtf8("-grossWeight: ") + QString::number(gross));
    // add() only queues copies of the reading, so no listener is called from inside this handler.
    _weights.add(info);
    // The native side gets no result value for a reading.
    reply.error("no_result", "weightChangedCallback has no result");
}

QCoro::Task<engine::EncodableValue> ScaleChannel::call(const char *method)
{
    // The channel's only handler is this side's own reading handler: nothing on the native side
    // implements the method.
    if (!_channel || _channel->handlesCalls())
        throw ChannelError(app_channels::failureText(engine::MethodResult::notImplemented(), QString::fromLatin1(method),
                                                     QString::fromLatin1(channelName))
                               .toStdString());
    // The method pointer is read again after this wait to word a failure, so it must outlive the
    // call; the callers here pass string literals.
    const engine::MethodResult result = co_await _channel->invokeMethod(method);
    if (!result.isSuccess())
        throw ChannelError(
            app_channels::failureText(result, QString::fromLatin1(method), QString::fromLatin1(channelName)).toStdString());
    co_return result.value();
}

QCoro::Task<int> ScaleChannel::callForInt(const char *method, const char *printPrefix)
{
    const engine::EncodableValue value = co_await call(method);
    std::int64_t answer = 0;
    if (!value.toInt64(&answer))
        throw ChannelError(std::string("the answer of ") + method + " is not an integer");
    // The prefixes hold Chinese text, so they are decoded as UTF-8; fromLatin1() would garble
    // them.
    request_log::print(QString::fromUtf8(printPrefix) + QString::number(answer));
    co_return int(answer);
}

QCoro::Task<int> ScaleChannel::zero() { return callForInt("zero", "归零结果: "); }
QCoro::Task<int> ScaleChannel::tare() { return callForInt("tare", "tare去皮结果: "); }

// The value is dropped, but waiting for it still lets a ChannelError reach the caller.
QCoro::Task<void> ScaleChannel::exitTare() { co_await call("exitTare"); }
