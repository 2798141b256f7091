// The cloud requests of the network library: what cloud_http's functions run on.
#include "core/request/network/network_parts.h"
#include "core/tool/timing.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>
#include <optional>

namespace network_parts {
namespace {

using cloud_http::Reply;
using network_module::CloudOptions;

// A reply is let go with deleteLater: the task resumes inside the reply's finished signal.
struct LaterDeleter {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, LaterDeleter>;

QNetworkAccessManager &manager()
{
    // One client for the GUI thread, where every cloud request runs.
    static QNetworkAccessManager client;
    return client;
}

QList<QSslCertificate> trustedCertificates(const CloudOptions &options)
{
    if (options.trustedCertificatesFile.isEmpty())
        return {};
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(options.trustedCertificatesFile, QSsl::Pem);
    if (certificates.isEmpty() && options.log)
        options.log(QStringLiteral("no trusted certificate in ") + options.trustedCertificatesFile);
    return certificates;
}

QNetworkRequest requestFor(const QUrl &url, const CloudOptions &options)
{
    QNetworkRequest request(url);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (const QList<QSslCertificate> extra = trustedCertificates(options); !extra.isEmpty())
            configuration.addCaCertificates(extra);
        request.setSslConfiguration(configuration);
    }
    return request;
}

// Runs a reply to its end under the two time-outs. onData: called whenever data arrived.
// keepBody: the reply's body goes into the answer.
QCoro::Task<Reply> finish(QNetworkReply *raw, std::function<void()> onData, bool keepBody, CloudOptions options)
{
    // One timer, one limit per phase: connecting (name look-up, TCP, TLS), sending (from the
    // connection being up until the request is written), receiving (restarted by every arrival).
    // A plain connection is up when the request goes out, so it has no sending phase of its own.
    // A time-out aborts the reply from the event loop, not from the timer's signal (whose timer
    // ends with this frame).
    enum class Phase { connecting, sending, receiving };
    auto phase = std::make_shared<Phase>(Phase::connecting);
    auto timedOut = std::make_shared<std::optional<Phase>>();
    QTimer timer;
    timing::precise(timer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, raw, [raw, phase, timedOut] {
        *timedOut = *phase;
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    const auto connectLimit = options.connectLimit;
    const auto sendLimit = options.sendTimeout;
    const auto receiveLimit = options.receiveTimeout;
    const auto connecting = [&timer, phase, connectLimit] {
        *phase = Phase::connecting;
        timer.start(connectLimit);
    };
    const auto connected = [&timer, phase, sendLimit] {
        if (*phase != Phase::connecting)
            return;
        *phase = Phase::sending;
        timer.start(sendLimit);
    };
    const auto received = [&timer, phase, receiveLimit] {
        *phase = Phase::receiving;
        timer.start(receiveLimit);
    };
    QObject::connect(raw, &QNetworkReply::socketStartedConnecting, &timer, connecting);
    QObject::connect(raw, &QNetworkReply::encrypted, &timer, connected);
    QObject::connect(raw, &QNetworkReply::uploadProgress, &timer, connected);
    QObject::connect(raw, &QNetworkReply::requestSent, &timer, received);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &timer, received);
    QObject::connect(raw, &QNetworkReply::readyRead, &timer, [received, onData] {
        received();
        if (onData)
            onData();
    });
    timer.start(connectLimit);

    QNetworkReply *awaited = raw;
    co_await awaited;
    timer.stop();

    Reply result;
    if (timedOut->has_value()) {
        switch (**timedOut) {
        case Phase::connecting: result.outcome = Reply::Outcome::connectTimeout; break;
        case Phase::sending: result.outcome = Reply::Outcome::sendTimeout; break;
        case Phase::receiving: result.outcome = Reply::Outcome::receiveTimeout; break;
        }
        result.error = raw->errorString();
        co_return result;
    }
    // An error status is an answer; a success status whose transfer failed is not.
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (raw->error() == QNetworkReply::NoError || status.toInt() >= 300)) {
        result.outcome = Reply::Outcome::answered;
        result.status = status.toInt();
        if (keepBody)
            result.body = raw->readAll();
        co_return result;
    }
    result.outcome = Reply::Outcome::failed;
    if (status.isValid())
        result.status = status.toInt();
    result.error = raw->errorString();
    co_return result;
}

} // namespace

QCoro::Task<Reply> postJson(QUrl url, QByteArray body, cloud_http::Headers headers, CloudOptions options)
{
    QNetworkRequest request = requestFor(url, options);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    ReplyHandle reply(manager().post(request, body));
    auto running = finish(reply.get(), std::function<void()>(), true, std::move(options));
    co_return co_await std::move(running);
}

QCoro::Task<Reply> get(QUrl url, CloudOptions options)
{
    ReplyHandle reply(manager().get(requestFor(url, options)));
    auto running = finish(reply.get(), std::function<void()>(), true, std::move(options));
    co_return co_await std::move(running);
}

QCoro::Task<Reply> download(QUrl url, QString target, std::function<void(qint64, qint64)> onProgress,
                            CloudOptions options)
{
    auto file = std::make_shared<QFile>(target);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Reply failed;
        failed.error = QStringLiteral("cannot write ") + target + QStringLiteral(": ") + file->errorString();
        co_return failed;
    }
    ReplyHandle reply(manager().get(requestFor(url, options)));
    QNetworkReply *const raw = reply.get();
    auto writeFailed = std::make_shared<bool>(false);
    if (onProgress)
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [onProgress](qint64 received, qint64 total) {
            if (total > 0)
                onProgress(received, total);
        });
    const auto drain = [raw, file, writeFailed] {
        const QByteArray chunk = raw->readAll();
        if (!*writeFailed && file->write(chunk) != chunk.size())
            *writeFailed = true;
    };
    auto running = finish(raw, drain, false, std::move(options));
    Reply result = co_await std::move(running);
    drain();
    file->close();
    const bool complete = result.outcome == Reply::Outcome::answered && result.status == 200 && !*writeFailed;
    if (*writeFailed) {
        // The server answered, but the file is not whole: not an answered download.
        result.outcome = Reply::Outcome::failed;
        if (result.error.isEmpty())
            result.error = QStringLiteral("cannot write ") + target;
    }
    if (!complete)
        QFile::remove(target);
    co_return result;
}

} // namespace network_parts
