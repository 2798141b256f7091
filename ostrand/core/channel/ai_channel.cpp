/*
 * Lets the app ask the host about its service and have it installed. Each method awaits a channel
 * call and returns the answer if it has the expected type. A failed call, a wrong type and an
 * exception all end in one logged text and a fallback value, so callers need not catch standard
 * exceptions.
 */
#include "core/channel/ai_channel.h"

#include "core/channel/channel_messenger.h"
#include "core/channel/method_result_text.h"
#include "core/request/request_log.h"
#include "core/tool/log_utils.h"
#include "engine/messenger/method_channel.h"

#include <optional>

namespace {

// Calls a method without arguments; the result, or the failure's text.
QCoro::Task<engine::MethodResult> invoke(const char *method)
{
    engine::BinaryMessenger *messenger = app_channels::messenger();
    // With no messenger the call looks like an unanswered method, so callers handle both the same
    // way.
    if (!messenger)
        co_return engine::MethodResult::notImplemented();
    engine::MethodChannel channel(*messenger, QString::fromLatin1(AiChannel::channelName));
    // Awaiting here, rather than returning the task, keeps the local channel alive in the
    // coroutine until the answer arrives.
    co_return co_await channel.invokeMethod(method);
}

QString failure(const engine::MethodResult &result, const char *method)
{
    return app_channels::failureText(result, QString::fromLatin1(method), QString::fromLatin1(AiChannel::channelName));
}

} // namespace

AiChannel &AiChannel::instance()
{
    static AiChannel channel;
    return channel;
}

QCoro::Task<bool> AiChannel::getServiceStatus()
{
    constexpr const char *method = "IsServiceRunning";
    QString error;
    try {
        const engine::MethodResult result = co_await invoke(method);
        if (result.isSuccess()) {
            // Only a real boolean counts; an integer 1 would be logged as an error and give false.
            // A false result can therefore also mean that the status is unknown.
            if (const bool *running = result.value().getIf<bool>())
                co_return *running;
            error = QString::fromUtf8("the answer of IsServiceRunning is not a truth value");
        } else {
            error = failure(result, method);
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    request_log::print(QString::fromUtf8("get status zuno service error:") + error);
    co_return false;
}

QCoro::Task<int> AiChannel::InstallService()
{
    constexpr const char *method = "InstallService";
    QString error;
    try {
        const engine::MethodResult result = co_await invoke(method);
        std::int64_t answer = 0;
        if (result.isSuccess()) {
            // The 64-bit answer is narrowed to int, so it is expected to fit. -1 is the fallback
            // for a failed call, with the reason only in the log.
            if (result.value().toInt64(&answer))
                co_return int(answer);
            error = QString::fromUtf8("the answer of InstallService is not an integer");
        } else {
            error = failure(result, method);
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    LogUtils::d(QString::fromUtf8("reStart zuno service error:") + error);
    co_return -1;
}
