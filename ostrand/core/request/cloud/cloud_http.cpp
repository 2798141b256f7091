/*
 * Hands cloud requests to the network library's function table and words their failures.
 * postJson(), get() and download() each wrap their call in a lambda, which onNetwork() runs once
 * it has the table; without a table the caller gets a failed reply holding the reason.
 * optionsFor() adds the time limits, the extra certificates and the log function to each request.
 */
#include "core/request/cloud/cloud_http.h"

#include "core/request/cloud/cloud_settings.h"
#include "core/request/network_module.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"

namespace cloud_http {
namespace {

// All three limits are scaled here, so callers must pass unscaled values or they would be scaled
// twice.
network_module::CloudOptions optionsFor(std::chrono::milliseconds sendTimeout, std::chrono::milliseconds receiveTimeout)
{
    return network_module::CloudOptions{
        .connectLimit = timing::scaled(kConnectLimit),
        .sendTimeout = timing::scaled(sendTimeout),
        .receiveTimeout = timing::scaled(receiveTimeout),
        .trustedCertificatesFile = cloud_settings::trustedCertificatesFile(),
        .log = [](const QString &text) { LogUtils::d(text); },
    };
}

// Runs the request on the network library, or answers the failed reply that says why it is
// missing. run: (const network_module::Table &) -> QCoro::Task<Reply>.
template <class Run> QCoro::Task<Reply> onNetwork(Run run)
{
    QString error;
    const network_module::Table *table = network_module::table(&error);
    if (!table) {
        Reply failed;
        failed.outcome = Reply::Outcome::failed;
        failed.error = error;
        co_return failed;
    }
    // run is kept in this coroutine's frame, so the values it captured last until the awaited
    // request has ended.
    co_return co_await run(*table);
}

} // namespace

QCoro::Task<Reply> postJson(QUrl url, QByteArray body, Headers headers, std::chrono::milliseconds sendTimeout,
                            std::chrono::milliseconds receiveTimeout)
{
    // Captures copies because this function is no coroutine: its parameters are gone once it
    // returns the task, possibly before the request is done.
    return onNetwork([=](const network_module::Table &network) {
        return network.postJson(url, body, headers, optionsFor(sendTimeout, receiveTimeout));
    });
}

QCoro::Task<Reply> get(QUrl url, Query query, std::chrono::milliseconds sendTimeout,
                       std::chrono::milliseconds receiveTimeout)
{
    // Parameters already in the address are kept. With "a=1" there, adding b as "x+y" gives
    // "a=1&b=x%2By".
    QString text = url.query(QUrl::FullyEncoded);
    for (const auto &[name, value] : query) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=')
                + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    // The text is already percent-encoded; strict mode takes it as it stands.
    url.setQuery(text, QUrl::StrictMode);
    return onNetwork([=](const network_module::Table &network) {
        return network.get(url, optionsFor(sendTimeout, receiveTimeout));
    });
}

QCoro::Task<Reply> download(QUrl url, QString target, std::function<void(qint64, qint64)> onProgress,
                            std::chrono::milliseconds sendTimeout, std::chrono::milliseconds receiveTimeout)
{
    return onNetwork([=](const network_module::Table &network) {
        return network.download(url, target, onProgress, optionsFor(sendTimeout, receiveTimeout));
    });
}

QString describeFailure(const Reply &reply)
{
    switch (reply.outcome) {
    case Reply::Outcome::connectTimeout: return QStringLiteral("connect time out");
    case Reply::Outcome::sendTimeout: return QStringLiteral("send time out");
    case Reply::Outcome::receiveTimeout: return QStringLiteral("receive time out");
    case Reply::Outcome::failed: return reply.error;
    // An answered reply leaves the switch for the status line below, so a successful one would
    // read "HTTP status 200".
    case Reply::Outcome::answered: break;
    }
    return QStringLiteral("HTTP status %1").arg(reply.status);
}

} // namespace cloud_http
