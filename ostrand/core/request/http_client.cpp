#include "core/request/http_client.h"

#include "core/request/http_get_config.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadStorage>

#include <stdexcept>

namespace {

QThreadStorage<HttpClient *> &clients()
{
    static QThreadStorage<HttpClient *> storage;
    return storage;
}

void logFailure(const QString &cause)
{
    LogUtils::d(QString::fromUtf8("请求异常----------------------------------") + cause);
}

// "http://127.0.0.1:<port>" when the text is a port number alone; an invalid URL otherwise.
QUrl baseUrlFor(const QString &portText)
{
    bool ok = false;
    const int port = portText.toInt(&ok);
    const bool digitsOnly = !portText.isEmpty()
                            && std::all_of(portText.begin(), portText.end(), [](QChar c) { return c.isDigit(); });
    if (!ok || !digitsOnly || port < 1 || port > 65535)
        return {};
    QUrl url;
    url.setScheme(QString::fromUtf8("http"));
    url.setHost(QString::fromUtf8("127.0.0.1"));
    url.setPort(port);
    url.setPath(QString::fromUtf8("/"));
    return url;
}

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

const HttpTransformer &HttpTransformer::instance()
{
    static const HttpTransformer transformer;
    return transformer;
}

HttpResponse HttpTransformer::parse(const QByteArray &body) const
{
    auto decoded = nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (decoded.is_discarded())
        throw std::runtime_error("the reply body is not JSON");
    if (!decoded.is_object())
        throw std::runtime_error(std::string("the reply body is a JSON ") + decoded.type_name() + ", not an object");
    HttpResponse response;
    response.result = true;
    response.data = std::move(decoded);
    return response;
}

HttpClient &HttpClient::instance()
{
    if (!clients().hasLocalData())
        clients().setLocalData(new HttpClient);
    return *clients().localData();
}

void HttpClient::resetForTesting()
{
    if (clients().hasLocalData())
        clients().setLocalData(nullptr); // deletes the old client
}

HttpClient::~HttpClient() = default;

QCoro::Task<void> HttpClient::_initialize()
{
    if (_initialised)
        co_return;
    const QString port = co_await http_getConfig::readSeverPort();
    if (_initialised) // another request finished the initialisation meanwhile
        co_return;
    _initialised = true;
    _portText = port;
    _baseUrl = baseUrlFor(port);
    _dio = std::make_unique<QNetworkAccessManager>();
    _dio->setProxy(QNetworkProxy::NoProxy);
    _dio->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<HttpResponse> HttpClient::request(nlohmann::ordered_json body, request_log::Secrecy secrecy)
{
    try {
        if (!_initialised)
            co_await _initialize();
        if (!_baseUrl.isValid()) {
            logFailure(QString::fromUtf8("invalid port \"") + _portText + QString::fromUtf8("\" in config/port.config"));
            co_return HttpResponse{};
        }
        const std::string text = body.dump();
        QNetworkRequest request(_baseUrl);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromUtf8("application/json; charset=utf-8"));
        request.setRawHeader("Accept", "application/json");
        request.setTransferTimeout(int(std::max<qint64>(1, timing::scaled(timeout).count())));

        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
            _dio->post(request, QByteArray(text.data(), qsizetype(text.size()))));
        co_await reply.get();

        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusValue.isValid() ? statusValue.toInt() : 0;
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299 && status != 401) {
            HttpResponse response = HttpTransformer::instance().parse(reply->readAll());
            LogUtils::d(QString::fromUtf8("HttpResponse.success: ") + request_log::describe(*response.data, secrecy));
            co_return response;
        }
        if (status != 0)
            logFailure(QString::fromUtf8("HTTP status %1: %2").arg(status).arg(reply->errorString()));
        else
            logFailure(reply->errorString());
        co_return HttpResponse{};
    } catch (const std::exception &e) {
        logFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        logFailure(QString::fromUtf8("unknown error"));
    }
    co_return HttpResponse{};
}
