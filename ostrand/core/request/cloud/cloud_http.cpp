#include "core/request/cloud/cloud_http.h"

#include "core/request/cloud/cloud_settings.h"
#include "core/tool/timing.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace cloud_http {
namespace {

struct LaterDeleter {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

QNetworkAccessManager &manager()
{
    // One client for the GUI thread, where every cloud request runs.
    static QNetworkAccessManager client;
    return client;
}

QSslConfiguration sslConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (const QList<QSslCertificate> extra = cloud_settings::trustedCertificates(); !extra.isEmpty())
        configuration.addCaCertificates(extra);
    return configuration;
}

} // namespace

QCoro::Task<Reply> postJson(QUrl url, QByteArray body, Headers headers, std::chrono::milliseconds sendTimeout,
                            std::chrono::milliseconds receiveTimeout)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        request.setSslConfiguration(sslConfiguration());

    // The task resumes inside the reply's finished signal, so the reply is let go with
    // deleteLater, and a time-out aborts it from the event loop, not from the timer's signal
    // (whose timer ends with this frame).
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(manager().post(request, body));

    enum class Phase { sending, receiving };
    auto phase = std::make_shared<Phase>(Phase::sending);
    auto timedOut = std::make_shared<std::optional<Phase>>();
    QTimer timer;
    timer.setSingleShot(true);
    QNetworkReply *const raw = reply.get();
    QObject::connect(&timer, &QTimer::timeout, raw, [raw, phase, timedOut] {
        *timedOut = *phase;
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    const auto receiveLimit = timing::scaled(receiveTimeout);
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &timer, [&timer, phase, receiveLimit] {
        *phase = Phase::receiving;
        timer.start(receiveLimit);
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &timer, [&timer, phase, receiveLimit] {
        *phase = Phase::receiving;
        timer.start(receiveLimit);
    });
    timer.start(timing::scaled(sendTimeout));

    QNetworkReply *awaited = raw;
    co_await awaited;
    timer.stop();

    Reply result;
    if (timedOut->has_value()) {
        result.outcome = **timedOut == Phase::sending ? Reply::Outcome::connectTimeout : Reply::Outcome::receiveTimeout;
        result.error = reply->errorString();
        co_return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.outcome = Reply::Outcome::answered;
        result.status = status.toInt();
        result.body = reply->readAll();
        co_return result;
    }
    result.outcome = Reply::Outcome::failed;
    result.error = reply->errorString();
    co_return result;
}

} // namespace cloud_http
