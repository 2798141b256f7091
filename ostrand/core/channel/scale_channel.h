#pragma once
// The weighing-scale channel "com.pelorin.ostrand.scale.channel". Outgoing calls raise
// ChannelError when the native side fails them (the host registers no handler for it, so they
// fail with not-implemented). Readings arrive as the incoming method "weightChangedCallback"
// and are published on weightStream(); every other incoming method is answered with an error.
// The handler is installed at the first use of instance() after the messenger was handed over
// (app_channels::setMessenger).
#include "core/channel/weight_info.h"
#include "core/request/broadcast_stream.h"
#include "engine/messenger/method_channel.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <stdexcept>


class ChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScaleChannel {
public:
    static constexpr const char *channelName = "com.pelorin.ostrand.scale.channel";

    static ScaleChannel &instance();
    ~ScaleChannel();

    // "zero": answers the integer result (printed as "归零结果: ").
    QCoro::Task<int> zero();
    // "tare": answers the integer result (printed as "tare去皮结果: ").
    QCoro::Task<int> tare();
    // "exitTare": the answer is ignored.
    QCoro::Task<void> exitTare();

    // Readings (mode, unit, net and tare weight), for every listener subscribed at the time.
    BroadcastStream<WeightInfo> &weightStream() { return _weights; }

private:
    ScaleChannel();
    // Installs the incoming handler once a messenger has been handed over.
    void bind();
    // The success value of a call; raises ChannelError otherwise.
    QCoro::Task<engine::EncodableValue> call(const char *method);
    QCoro::Task<int> callForInt(const char *method, const char *printPrefix);
    void onIncoming(const engine::MethodCall &call, const engine::MethodReply &reply);

    std::unique_ptr<engine::MethodChannel> _channel;
    QPointer<engine::BinaryMessenger> _boundTo;
    BroadcastStream<WeightInfo> _weights;
};
