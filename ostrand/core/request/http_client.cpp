/*
 * Posts JSON to the print service on the loopback address and turns every outcome into an
 * HttpResponse. The first request on a thread reads the port and builds the connection pool; later
 * ones reuse both. An accepted reply goes through HttpTransformer, while failures are logged and
 * come back as a default HttpResponse. Each thread has its own client, so the members need no
 * lock.
 */
#include "core/request/http_client.h"

#include "core/request/http_get_config.h"
#include "core/tool/json_input.h"
#include "core/tool/log_utils.h"
#include "core/tool/timing.h"
#include "engine/port_config.h"

#include <QThreadStorage>

#include <algorithm>

#include <stdexcept>

namespace {

// One slot per thread. QThreadStorage owns the pointer stored in it and deletes the client when
// its thread ends.
QThreadStorage<HttpClient *> &clients()
{
    static QThreadStorage<HttpClient *> storage;
    return storage;
}

void logFailure(const QString &cause)
{
    LogUtils::d(QString::fromUtf8("请求异常----------------------------------") + cause);
}

// "http://127.0.0.1:<port>" when the text is a port number; an invalid URL otherwise.
QUrl baseUrlFor(const QString &portText)
{
    const std::optional<int> port = port_config::portFromText(portText.toStdString());
    if (!port)
        return {};
    QUrl url;
    url.setScheme(QString::fromUtf8("http"));
    url.setHost(QString::fromUtf8("127.0.0.1"));
    url.setPort(*port);
    url.setPath(QString::fromUtf8("/"));
    return url;
}

} // namespace

const HttpTransformer &HttpTransformer::instance()
{
    static const HttpTransformer transformer;
    return transformer;
}

HttpResponse HttpTransformer::parse(const QByteArray &body) const
{
    HttpResponse response;
    try {
        response.data = json_input::parseObject(std::string_view(body.constData(), std::size_t(body.size())), "it");
    } catch (const json_input::Error &e) {
        throw std::runtime_error(std::string("the reply body is not usable: ") + e.what());
    }
    response.result = true;
    return response;
}

HttpClient &HttpClient::instance()
{
    // A null pointer counts as no local data, so the first call after resetForTesting() builds a
    // new client.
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
    // Without this second check, a request that overlapped at the await would replace _dio and
    // split the connections over two pools.
    if (_initialised) // another request finished the initialisation meanwhile
        co_return;
    // Set even when the port text turns out unusable: the file is not read again, and each later
    // request on this client stops at the _baseUrl check.
    _initialised = true;
    _portText = port;
    _baseUrl = baseUrlFor(port);
    if (_baseUrl.isValid())
        _dio = std::make_shared<http_connections::Pool>(_baseUrl.host(), quint16(_baseUrl.port()));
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
        // dump() throws on a string that is not valid UTF-8; the handlers below turn that into a
        // failed response too.
        const std::string text = body.dump();
        // The limit applies to connect, send and receive separately, so a whole request may take
        // longer than one limit.
        const std::chrono::milliseconds limit = timing::scaled(timeout);
        const std::shared_ptr<http_connections::Pool> pool = _dio; // outlives a reset meanwhile
        const http_connections::Reply reply = co_await pool->post(
            _baseUrl.path().toLatin1(), QByteArray(text.data(), qsizetype(text.size())), {limit, limit, limit});
        if (reply.status >= 200 && reply.status <= 299 && reply.status != 401) {
            // parse() throws when the body is not a JSON object, so even a 200 reply can end in
            // the handler below with result false.
            HttpResponse response = HttpTransformer::instance().parse(reply.body);
            LogUtils::d(QString::fromUtf8("HttpResponse.success: ") + request_log::describe(*response.data, secrecy));
            co_return response;
        }
        logFailure(QString::fromUtf8("HTTP status %1").arg(reply.status));
        co_return HttpResponse{};
    } catch (const std::exception &e) {
        logFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        logFailure(QString::fromUtf8("unknown error"));
    }
    co_return HttpResponse{};
}
